// What the continuity, system-use and style-sheet stores share: the folder test, and reading and
// writing a side file as a record. A side file that cannot be read or parsed stays as it is and
// every command on it fails until it is repaired.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "json/record.hpp"
#include "json/text.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/files/reads/json_files.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/files/writes/atomic_write.hpp"
#include "src/persistence/projects/project_error.hpp"

namespace sorvel::persistence {

// "Project folder does not exist: PATH" (not found) when nothing is at the folder path.
ProjectStatus require_side_file_folder(const std::filesystem::path& folder);

// Nothing when the file is missing; the I/O form when it cannot be read or is not UTF-8 text; the
// JSON form when it does not parse as T.
template <class T>
ProjectResult<std::optional<T>> read_side_file(const std::filesystem::path& path) {
  StorageGuard guard = storage_lock();
  auto present = link_metadata(path);
  if (!present) return ProjectError::io(present.error());
  if (!present->has_value()) return std::optional<T>();
  auto text = read_file(path, FileKind::Record);
  if (!text) return ProjectError::io(text.error());
  if (!json::is_valid_utf8(*text)) return ProjectError::io(std::string(json::kInvalidUtf8Stream));
  auto record = json::read_record<T>(*text);
  if (!record) return ProjectError::json(record.error());
  return std::optional<T>(std::move(*record));
}

template <class T>
ProjectStatus write_side_file(const std::filesystem::path& path, const T& record) {
  if (auto written = write_json_atomically(path, record); !written) {
    return ProjectError::io(written.error());
  }
  return project_ok();
}

}  // namespace sorvel::persistence
