/*
 * Stages a book's pictures in two phases. The loop over the assets reads both the source file and
 * whatever already sits at the target path, and turns each picture into a planned write, a missing
 * name or a refusal. Target paths are resolved against the canonical destination, which therefore
 * has to exist beforehand. The folder is created and the planned bytes are written after the loop
 * has passed without an error.
 */
#include "src/import/portable/staged_images.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>

#include "src/persistence/files/atomic_write.hpp"
#include "src/persistence/transactions/owner_paths.hpp"
#include "src/persistence/transactions/transaction_files.hpp"

namespace sorvel::importers {
namespace {

namespace fs = std::filesystem;
namespace p = sorvel::persistence;

// Folds A to Z only ('A' 65 + 32 = 'a' 97), so "Cover.PNG" and "cover.png" count as duplicates and
// cannot land on one file where the file system ignores case.
std::string lower_ascii_name(std::string name) {
  for (char& c : name)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return name;
}

// Refusing separators and colons keeps the joined path a single name directly inside the folder.
bool bad_file_name(const std::string& name) {
  return name.empty() || name == "." || name == ".." || name.find_first_of("/:\\") != std::string::npos;
}

struct PlannedFile {
  fs::path target;
  std::string bytes;
};

}  // namespace

Result<void> stage_book_images(const fs::path& source_folder, const model::Book& book,
                               const fs::path& destination) {
  std::error_code error;
  const fs::path root = fs::canonical(destination, error);
  if (error) return make_error(error.message());
  const p::TransactionOwners owners{{"book", root}};
  auto target_folder = p::resolve_transaction_path(owners, "book", "assets");
  if (!target_folder) return std::move(target_folder).take_error();

  struct stat info {};
  if (::lstat(source_folder.c_str(), &info) != 0) {
    // An absent source folder is no error yet: a book without pictures needs none.
    if (errno != ENOENT) return make_error(std::strerror(errno));
  } else if (!S_ISDIR(info.st_mode)) {
    return make_error("The portable image folder must be a regular folder without symbolic links.");
  }

  std::set<std::string> ids, names;
  std::vector<std::string> missing;
  std::vector<PlannedFile> planned;
  for (const model::ImageAsset& image : book.assets) {
    if (image.id.empty() || !ids.insert(image.id).second)
      return make_error("The portable manuscript has missing or duplicate image identities.");
    if (bad_file_name(image.filename) || !names.insert(lower_ascii_name(image.filename)).second)
      return make_error("The portable manuscript has an invalid or duplicate image filename: " +
                        image.filename);
    auto bytes = p::read_regular_file_if_present(source_folder / image.filename);
    if (!bytes) return std::move(bytes).take_error();
    // Collected rather than returned at once, so that one message can name all the absent
    // pictures.
    if (!*bytes) {
      missing.push_back(image.filename);
      continue;
    }
    auto target = p::resolve_transaction_path(owners, "book", "assets/" + image.filename);
    if (!target) return std::move(target).take_error();
    auto existing = p::read_regular_file_if_present(*target);
    if (!existing) return std::move(existing).take_error();
    if (!*existing)
      planned.push_back({*target, std::move(**bytes)});
    else if (**existing != **bytes)
      return make_error("Image " + image.filename +
                        " differs from an existing target image. No images were imported.");
  }
  if (!missing.empty()) {
    std::sort(missing.begin(), missing.end());
    std::string list;
    for (const auto& name : missing) list += (list.empty() ? "" : ", ") + name;
    return make_error("That folder's book references images it does not contain: " + list + ".");
  }
  // Nothing to write, so no empty assets folder is left behind.
  if (planned.empty()) return {};
  if (::lstat(target_folder->c_str(), &info) == 0) {
    if (!S_ISDIR(info.st_mode)) return make_error("The target image folder conflicts with an existing file.");
  } else if (!fs::create_directory(*target_folder, error) && error) {
    return make_error(error.message());
  }
  // A failed write stops here and leaves the earlier files in place; a repeated call finds their
  // bytes equal and plans only the rest.
  for (const PlannedFile& file : planned)
    if (auto written = p::write_new_file_atomically(file.target, file.bytes); !written)
      return std::move(written).take_error();
  return {};
}

}  // namespace sorvel::importers
