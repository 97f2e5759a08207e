#include "src/persistence/library/library_index_file.hpp"

#include <cstdint>
#include <system_error>

#include "json/text.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/folder_walks.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/files/reads/json_files.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/files/writes/atomic_write.hpp"
#include "src/persistence/projects/project_error.hpp"
#include "src/platform/app_folders.hpp"

namespace sorvel::persistence {

Result<fs::path> library_index_folder(const platform::PathResolver& app) {
  auto folder = app.app_data_dir ? app.app_data_dir() : platform::app_data_dir();
  if (!folder) return std::move(folder).take_error();
  auto earlier = platform::application_local_data_folder();
  if (!earlier || *earlier == *folder) return std::move(*folder);
  StorageGuard guard = storage_lock();
  std::error_code ec;
  const fs::path here = *folder / kLibraryIndexFile;
  const fs::path before = *earlier / kLibraryIndexFile;
  if (!fs::exists(fs::symlink_status(here, ec)) && fs::is_regular_file(fs::symlink_status(before, ec))) {
    // A rename keeps the one copy; when it cannot be made the earlier file stays where it is.
    (void)make_folders(*folder);
    fs::rename(before, here, ec);
  }
  return std::move(*folder);
}

ProjectResult<model::LibraryIndex> read_library_index_file(const fs::path& path) {
  StorageGuard guard = storage_lock();
  // Read whatever its length: an index read as empty for its size alone would be replaced at
  // the next write, and the entries the front end stored would be gone.
  auto bytes = read_whole_file(path, FileKind::Record, Links::Follow);
  if (!bytes) return ProjectError::io(bytes.error());
  auto index = json::read_text<model::LibraryIndex>(*bytes);
  if (!index) return ProjectError::json(index.error());
  return std::move(*index);
}

model::LibraryIndex read_library_index(const fs::path& data_folder) {
  StorageGuard guard = storage_lock();
  auto index = read_library_index_file(data_folder / kLibraryIndexFile);
  if (!index || index->version != 1) return {};
  return std::move(*index);
}

std::string library_index_to_json_bytes(const model::LibraryIndex& index) {
  return json::write_compact(index);
}

Result<void> write_library_index(const fs::path& data_folder, const model::LibraryIndex& index) {
  StorageGuard guard = storage_lock();
  (void)make_folders(data_folder);
  if (auto r = write_json_atomically(data_folder / kLibraryIndexFile, index); !r) {
    return make_error(format_project_error(ProjectError::io(r.error())));
  }
  return {};
}

}  // namespace sorvel::persistence
