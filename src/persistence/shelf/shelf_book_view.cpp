/*
 * Goes from the project folder to its manifest, then to the book file the manifest names, and
 * stops at the first step that fails.
 */
#include "src/persistence/shelf/shelf_book_view.hpp"

#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/reads/json_files.hpp"
#include "src/persistence/projects/project_error.hpp"
#include "src/persistence/projects/project_files.hpp"
#include "src/persistence/projects/project_paths.hpp"

namespace sorvel::persistence {

Result<model::ShelfBookMeta> read_shelf_book_meta(const fs::path& project) {
  auto info = followed_metadata(project);
  // A look that fails and a path with nothing at it both answer "not found".
  if (!info || !info->has_value()) return make_error(format_project_error(ProjectError::not_found(project.string())));
  auto manifest = resolve_project_files(project);
  if (!manifest) return make_error(manifest.error_text());
  // The book's name is manifest data, so it is resolved as a child of the project instead of being
  // joined to the path directly.
  auto book_path = resolve_project_child_path(project, manifest->book_file, ChildKind::File);
  if (!book_path) return make_error(book_path.error_text());
  auto text = read_whole_stored_text(*book_path, false, FileKind::Book);
  if (!text) return make_error(text.error_text());
  auto meta = model::read_shelf_book_meta(*text);
  if (!meta) return make_error(format_project_error(ProjectError::damaged(manifest->book_file, meta.error())));
  return std::move(*meta);
}

}  // namespace sorvel::persistence
