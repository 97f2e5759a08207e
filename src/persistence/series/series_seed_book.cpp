#include "src/persistence/series/series_seed_book.hpp"

#include "json/record.hpp"
#include "json/text.hpp"
#include "model/book/book.hpp"
#include "model/story/utf.hpp"
#include "src/persistence/branches/branch_base.hpp"
#include "src/persistence/files/reads/regular_files.hpp"
#include "src/persistence/files/reads/content_hash.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/transactions/owner_paths.hpp"

namespace sorvel::persistence {
namespace {

// A file of the book named relative to its folder, resolved without leaving it or passing a link.
Result<std::string> read_book_folder_file(const TransactionOwners& owners, const std::string& name) {
  auto path = resolve_transaction_path(owners, "book", name);
  if (!path) return std::move(path).take_error();
  return read_required_file(*path);
}

}  // namespace

Result<SeedBook> load_series_seed_book(const std::filesystem::path& folder) {
  if (auto outside = ensure_outside_branch_base(folder / "world.json"); !outside) {
    return std::move(outside).take_error();
  }
  if (auto parent = parent_of(folder)) {
    auto branch =
        followed_metadata((parent->empty() ? std::filesystem::path(".") : *parent) / "branch.json");
    if (branch && branch->has_value()) {
      return make_error("An experimental branch cannot seed a canonical series World.");
    }
  }

  const TransactionOwners owners{{"book", folder}};
  auto manifest_bytes = read_book_folder_file(owners, "manifest.json");
  if (!manifest_bytes) return std::move(manifest_bytes).take_error();
  auto manifest = model::parse_project_manifest(*manifest_bytes);
  if (!manifest) return std::move(manifest).take_error();
  if (manifest->version != "1" && manifest->version != "2") {
    return make_error("This book uses an unsupported project version.");
  }
  if (manifest->book_file == "world.json" || manifest->styles_file == "world.json") {
    return make_error("The book, styles and World must use separate files before a series transfer.");
  }

  auto book_bytes = read_book_folder_file(owners, manifest->book_file);
  if (!book_bytes) return std::move(book_bytes).take_error();
  auto parsed = json::parse(*book_bytes);
  if (!parsed) return std::move(parsed).take_error();
  auto book = json::take_value<model::Book>(std::move(*parsed));
  if (!book) return make_error("The book is unreadable: " + book.error());
  if (model::utf::trim(book->id).empty() || book->metadata.experimental_branch) {
    return make_error("An experimental or unidentified book cannot seed a canonical series World.");
  }

  SeedBook seed;
  seed.identity.root = folder.string();
  seed.identity.manifest_hash = content_hash_hex(*manifest_bytes);
  seed.identity.book_hash = content_hash_hex(*book_bytes);
  seed.title = std::move(book->metadata.title);
  return seed;
}

}  // namespace sorvel::persistence
