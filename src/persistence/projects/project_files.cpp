#include "src/persistence/projects/project_files.hpp"

#include "json/text.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/reads/json_files.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/projects/project_paths.hpp"

namespace sorvel::persistence {

namespace j = sorvel::json;

SORVEL_JSON_RECORD_TABLE(BranchBinding, "BranchBinding", j::RecordOptions{},
                         j::field<&BranchBinding::version>("version"),
                         j::field<&BranchBinding::book_file>("bookFile"),
                         j::field<&BranchBinding::branch_book_id>("branchBookId"),
                         j::field<&BranchBinding::identity>("identity"));

namespace {

std::string without_trailing_slashes(std::string text) {
  while (!text.empty() && text.back() == '/') text.pop_back();
  return text;
}

// manifest.json through its own reader, whose messages the damaged-file error shows. Read whole,
// as every stored record is: a manifest padded past any size still resolves.
ProjectResult<model::ProjectManifest> read_manifest_file(const fs::path& path) {
  auto text = read_whole_stored_text(path, false, FileKind::Manifest);
  if (!text) return text.error();
  auto manifest = model::parse_project_manifest(*text);
  if (!manifest) return ProjectError::json(manifest.error());
  return std::move(*manifest);
}

}  // namespace

// The keys skipped are held to the nesting budget as the whole record is.
Result<BranchBinding> read_branch_binding_text(std::string_view text) {
  return j::read_text_depth_limited<BranchBinding>(text);
}

ProjectResult<std::optional<BranchBinding>> find_branch_of_project(const fs::path& folder) {
  auto canonical = canonical_path(folder);
  if (!canonical) return ProjectError::io(canonical.error());
  auto parent = parent_of(*canonical);
  if (!parent) return ProjectError::invalid_manifest("Project parent is unavailable");
  auto parent_info = followed_metadata(*parent);
  if (!parent_info || !parent_info->has_value())
    return ProjectError::invalid_manifest("Project parent is unavailable");

  auto marker = link_metadata(*parent / "branch.json");
  if (!marker) return ProjectError::io(marker.error());
  if (!marker->has_value()) return std::optional<BranchBinding>();

  if (canonical->filename() != "Working.bookproj") {
    return ProjectError::invalid_manifest("The branch working folder does not match its snapshot");
  }
  auto binding_path = resolve_project_child_path(*parent, "branch.json", ChildKind::File);
  if (!binding_path) return binding_path.error();
  auto text = read_whole_stored_text(*binding_path, false, FileKind::Record);
  if (!text) return text.error();
  auto binding = read_branch_binding_text(*text);
  if (!binding) return ProjectError::json(binding.error());
  if (binding->version != 1 || parent->filename() != binding->identity.id) {
    return ProjectError::invalid_manifest("The branch identity does not match its snapshot folder");
  }
  return std::optional<BranchBinding>(std::move(*binding));
}

ProjectResult<bool> is_branch_working_folder(const fs::path& folder) {
  StorageGuard guard = storage_lock();
  auto binding = find_branch_of_project(folder);
  if (!binding) return binding.error();
  return binding->has_value();
}

ProjectResult<model::ProjectManifest> resolve_project_files(const fs::path& folder) {
  auto manifest_path = resolve_project_child_path(folder, kManifestFile, ChildKind::File);
  if (!manifest_path) return manifest_path.error();
  auto manifest = read_manifest_file(*manifest_path);
  if (!manifest) return damaged_if_json(manifest.error(), kManifestFile);
  if (manifest->version != "1" && manifest->version != "2") {
    return ProjectError::invalid_manifest("unsupported version '" + manifest->version +
                                          "', supported versions are 1 and 2");
  }

  auto book = resolve_project_child_path(folder, manifest->book_file, ChildKind::File);
  if (!book) return book.error();
  auto styles = resolve_project_child_path(folder, manifest->styles_file, ChildKind::File);
  if (!styles) return styles.error();
  auto manifest_again = resolve_project_child_path(folder, kManifestFile, ChildKind::File);
  if (!manifest_again) return manifest_again.error();
  if (*book == *styles || *book == *manifest_again || *styles == *manifest_again) {
    return ProjectError::invalid_manifest("The book, styles and manifest must be separate project files");
  }
  for (const std::string& dir : {manifest->assets_dir, manifest->exports_dir}) {
    auto resolved = resolve_project_child_path(folder, without_trailing_slashes(dir), ChildKind::Folder);
    if (!resolved) return resolved.error();
  }

  auto binding = find_branch_of_project(folder);
  if (!binding) return binding.error();
  if (!binding->has_value()) return std::move(*manifest);

  auto canonical = canonical_path(folder);
  if (!canonical) return ProjectError::io(canonical.error());
  const fs::path branch_folder = canonical->parent_path();
  auto base_path = resolve_project_child_path(branch_folder, "base/book/manifest.json", ChildKind::File);
  if (!base_path) return base_path.error();
  auto base = read_manifest_file(*base_path);
  if (!base) return base.error();
  const BranchBinding& bound = **binding;
  if (manifest->book_file != bound.book_file || manifest->book_file != base->book_file ||
      manifest->styles_file != base->styles_file || manifest->assets_dir != base->assets_dir ||
      manifest->exports_dir != base->exports_dir) {
    return ProjectError::invalid_manifest("The branch manifest paths do not match its snapshot");
  }
  return std::move(*manifest);
}

json::Value project_manifest_to_value(const model::ProjectManifest& manifest) {
  return j::to_value(manifest);
}

ProjectResult<json::Value> read_cloud_archive_record(const fs::path& file) {
  auto text = read_stored_text(file, true);
  if (!text) return text.error();
  auto value = j::parse(*text);
  if (!value) return ProjectError::json(value.error());
  return std::move(*value);
}

ProjectResult<model::ProjectManifest> resolve_project_files_locked(const fs::path& folder) {
  auto info = followed_metadata(folder);
  if (!info || !info->has_value()) return ProjectError::not_found(path_display_text(folder));
  StorageGuard guard = storage_lock();
  return resolve_project_files(folder);
}

}  // namespace sorvel::persistence
