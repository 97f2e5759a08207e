/*
 * Loads, changes and saves the set of dismissed keys. Both changing commands take the storage lock
 * and go through change_keys, which loads the file, applies the edit, restores the sorted form,
 * saves and answers the new list. A failed load ends the command before anything is written.
 */
#include "src/persistence/editorial/continuity_store.hpp"

#include <algorithm>

#include "model/story/utf.hpp"
#include "src/persistence/editorial/side_file_io.hpp"

namespace sorvel::persistence {
namespace {

namespace fs = std::filesystem;

// std::unique drops only neighbouring repeats, so the sort has to come first: b, a, b becomes a,
// b, b and then a, b.
void normalise(std::vector<std::string>& keys) {
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
}

// The caller holds the storage lock across the load and the save. The change may leave the keys in
// any order or repeated, as they are normalised afterwards.
template <class Change>
ProjectResult<std::vector<std::string>> change_keys(const fs::path& folder, Change change) {
  auto file = load_continuity(folder);
  if (!file) return file.error();
  change(file->dismissed);
  normalise(file->dismissed);
  // A folder that has gone since the load is reported as not found before a write is tried.
  if (auto present = require_side_file_folder(folder); !present) return present.error();
  if (auto saved = save_continuity(folder, *file); !saved) return saved.error();
  return std::move(file->dismissed);
}

}  // namespace

ProjectResult<model::ContinuityFile> load_continuity(const fs::path& folder) {
  if (auto present = require_side_file_folder(folder); !present) return present.error();
  auto read = read_side_file<model::ContinuityFile>(folder / kContinuityFile);
  if (!read) return read.error();
  model::ContinuityFile file = read->value_or(model::ContinuityFile{});
  normalise(file.dismissed);
  return file;
}

ProjectStatus save_continuity(const fs::path& folder, const model::ContinuityFile& file) {
  return write_side_file(folder / kContinuityFile, file);
}

ProjectResult<std::vector<std::string>> list_continuity_dismissals(const fs::path& folder) {
  StorageGuard guard = storage_lock();
  auto file = load_continuity(folder);
  if (!file) return file.error();
  return std::move(file->dismissed);
}

ProjectResult<std::vector<std::string>> dismiss_continuity_key(const fs::path& folder,
                                                               const std::string& key) {
  StorageGuard guard = storage_lock();
  const std::string trimmed(model::utf::trim(key));
  if (trimmed.empty()) return ProjectError::invalid_manifest("A dismissal needs a key");
  return change_keys(folder, [&](std::vector<std::string>& keys) { keys.push_back(trimmed); });
}

ProjectResult<std::vector<std::string>> undismiss_continuity_key(const fs::path& folder,
                                                                 const std::string& key) {
  StorageGuard guard = storage_lock();
  const std::string trimmed(model::utf::trim(key));
  return change_keys(folder, [&](std::vector<std::string>& keys) {
    // A blank key removes nothing, yet the file is still written and the list answered.
    if (!trimmed.empty()) std::erase(keys, trimmed);
  });
}

}  // namespace sorvel::persistence
