/*
 * Loads, changes and saves the declarations that tie a section to a system. Listing, declaring and
 * undeclaring hold the storage lock throughout and answer the list ordered by section and then
 * system. Declaring replaces an earlier entry for the same pair, so the pair acts as the key.
 */
#include "src/persistence/editorial/system_uses_store.hpp"

#include <algorithm>

#include "model/story/utf.hpp"
#include "src/persistence/editorial/side_file_io.hpp"

namespace sorvel::persistence {
namespace {

namespace fs = std::filesystem;

// Ids are compared exactly, without trimming or case folding.
bool same_pair(const model::SystemUse& use, const std::string& section_id, const std::string& system_id) {
  return use.section_id == section_id && use.system_id == system_id;
}

}  // namespace

// Ids are ordered as text, so s10 comes before s2. Entries with the same pair, which a file may
// hold, keep their relative order.
void system_use_order(std::vector<model::SystemUse>& uses) {
  std::stable_sort(uses.begin(), uses.end(), [](const model::SystemUse& a, const model::SystemUse& b) {
    if (a.section_id != b.section_id) return a.section_id < b.section_id;
    return a.system_id < b.system_id;
  });
}

// Neither orders the entries nor removes repeated pairs; callers that need the order apply
// system_use_order themselves.
ProjectResult<model::SystemUseFile> load_system_uses(const fs::path& folder) {
  if (auto present = require_side_file_folder(folder); !present) return present.error();
  auto read = read_side_file<model::SystemUseFile>(folder / kSystemUsesFile);
  if (!read) return read.error();
  return read->value_or(model::SystemUseFile{});
}

ProjectStatus save_system_uses(const fs::path& folder, const model::SystemUseFile& file) {
  return write_side_file(folder / kSystemUsesFile, file);
}

ProjectResult<std::vector<model::SystemUse>> list_system_uses(const fs::path& folder) {
  StorageGuard guard = storage_lock();
  auto file = load_system_uses(folder);
  if (!file) return file.error();
  // Only the answer is ordered; the file is not rewritten.
  system_use_order(file->uses);
  return std::move(file->uses);
}

ProjectResult<std::vector<model::SystemUse>> declare_system_use(const fs::path& folder,
                                                                model::SystemUse use) {
  StorageGuard guard = storage_lock();
  if (model::utf::is_blank(use.section_id) || model::utf::is_blank(use.system_id)) {
    return ProjectError::invalid_manifest("A declaration needs both a section and a system");
  }
  auto file = load_system_uses(folder);
  if (!file) return file.error();
  // All stored entries for the pair are dropped, so repeats shrink to the one new declaration. The
  // lambda reads the ids from use by reference, so use may be moved into the list only after this
  // step.
  std::erase_if(file->uses, [&](const model::SystemUse& stored) {
    return same_pair(stored, use.section_id, use.system_id);
  });
  file->uses.push_back(std::move(use));
  system_use_order(file->uses);
  // The folder is tested again just before the write, so one that has gone since the load gives
  // the not-found error.
  if (auto present = require_side_file_folder(folder); !present) return present.error();
  if (auto saved = save_system_uses(folder, *file); !saved) return saved.error();
  return std::move(file->uses);
}

ProjectResult<std::vector<model::SystemUse>> undeclare_system_use(const fs::path& folder,
                                                                  const std::string& section_id,
                                                                  const std::string& system_id) {
  StorageGuard guard = storage_lock();
  auto file = load_system_uses(folder);
  if (!file) return file.error();
  // A pair that was never declared is no error: nothing is removed, and the file is still written.
  std::erase_if(file->uses,
                [&](const model::SystemUse& stored) { return same_pair(stored, section_id, system_id); });
  if (auto present = require_side_file_folder(folder); !present) return present.error();
  // The remaining declarations are written in their stored order and answered ordered.
  if (auto saved = save_system_uses(folder, *file); !saved) return saved.error();
  system_use_order(file->uses);
  return std::move(file->uses);
}

}  // namespace sorvel::persistence
