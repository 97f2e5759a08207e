#include "src/persistence/library/library_index_file.hpp"

#include <system_error>

#include "json/text.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/folder_walks.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/files/writes/atomic_write.hpp"
#include "src/persistence/projects/project_error.hpp"

namespace sorvel::persistence {
namespace {

// Far beyond 200 books of a thousand entries each; a larger file reads as empty.
constexpr std::uint64_t kLibraryIndexLimit = 512ull << 20;

}  // namespace

model::LibraryIndex read_library_index(const fs::path& data_folder) {
  StorageGuard guard = storage_lock();
  const fs::path path = data_folder / kLibraryIndexFile;
  OpenOutcome opened = open_for_reading(path, Links::Refuse, kLibraryIndexLimit);
  if (opened.problem != OpenProblem::None) return {};
  auto bytes = read_open_file(opened.file, path, FileKind::Record, kLibraryIndexLimit);
  if (!bytes) return {};
  auto index = json::read_text<model::LibraryIndex>(*bytes);
  if (!index || index->version != 1) return {};
  return std::move(*index);
}

Result<void> write_library_index(const fs::path& data_folder, const model::LibraryIndex& index) {
  StorageGuard guard = storage_lock();
  (void)make_folders(data_folder);
  if (auto r = write_file_atomically(data_folder / kLibraryIndexFile, json::write_pretty(index)); !r) {
    return make_error(format_project_error(ProjectError::io(r.error())));
  }
  return {};
}

}  // namespace sorvel::persistence
