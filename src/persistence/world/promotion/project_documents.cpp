/*
 * Reads a book folder in two steps, because the second file's name is known only from the first:
 * the manifest is parsed and its `book_file` leads to the book. The first failure ends the load,
 * so a caller gets both records or neither.
 */
#include "src/persistence/world/promotion/project_documents.hpp"

#include "json/record.hpp"
#include "json/text.hpp"
#include "src/persistence/files/reads/regular_files.hpp"
#include "src/persistence/transactions/owner_paths.hpp"

namespace sorvel::persistence {

Result<ProjectDocuments> load_project_documents(const std::filesystem::path& folder) {
  auto manifest_bytes = read_required_file(folder / "manifest.json");
  if (!manifest_bytes) return std::move(manifest_bytes).take_error();
  auto manifest_value = json::parse(*manifest_bytes);
  if (!manifest_value) return std::move(manifest_value).take_error();
  auto manifest = model::deserialize_project_manifest_value(*manifest_value);
  if (!manifest) return std::move(manifest).take_error();
  // The name comes from file content, so it goes through the owner's path rules before it is
  // opened.
  auto book_path = resolve_transaction_path({{"book", folder}}, "book", manifest->book_file);
  if (!book_path) return std::move(book_path).take_error();
  auto book_bytes = read_required_file(*book_path);
  if (!book_bytes) return std::move(book_bytes).take_error();
  auto book_value = json::parse(*book_bytes);
  if (!book_value) return std::move(book_value).take_error();
  // The parsed value isn't needed again, so the book is taken out of it by move.
  auto book = json::take_value<model::Book>(std::move(*book_value));
  if (!book) return std::move(book).take_error();
  return ProjectDocuments{std::move(*manifest), std::move(*book)};
}

}  // namespace sorvel::persistence
