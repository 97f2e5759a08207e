#include "src/persistence/files/reads/json_files.hpp"

#include <optional>

#include "json/text.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/files/writes/atomic_write.hpp"

namespace sorvel::persistence {

namespace {

ProjectResult<std::string> stored_text(const std::filesystem::path& path, bool locked, FileKind kind,
                                       Links links, bool whole) {
  std::optional<StorageGuard> guard;
  if (locked) guard.emplace(storage_lock());
  auto content = whole ? read_whole_file(path, kind, links) : read_file(path, kind, links);
  if (!content) return ProjectError::io(content.error());
  if (!json::is_valid_utf8(*content)) return ProjectError::io(std::string(json::kInvalidUtf8Stream));
  return std::move(*content);
}

}  // namespace

ProjectResult<std::string> read_stored_text(const std::filesystem::path& path, bool locked, FileKind kind,
                                            Links links) {
  return stored_text(path, locked, kind, links, false);
}

ProjectResult<std::string> read_whole_stored_text(const std::filesystem::path& path, bool locked,
                                                  FileKind kind, Links links) {
  return stored_text(path, locked, kind, links, true);
}

Result<void> write_stored_json(const std::filesystem::path& path, Result<std::string> text) {
  if (!text) return make_error(format_project_error(ProjectError::json(text.error())));
  return write_file_atomically(path, *text);
}

ProjectStatus write_stored_text(const std::filesystem::path& path, std::string_view bytes) {
  auto written = write_file_atomically(path, bytes);
  if (!written) return ProjectError::io(written.error());
  return project_ok();
}

}  // namespace sorvel::persistence
