#include "src/persistence/library/library_index_operations.hpp"

#include <algorithm>
#include <functional>
#include <map>
#include <set>

#include "json/text.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/reads/json_files.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/files/writes/atomic_write.hpp"
#include "src/persistence/library/library_index_file.hpp"
#include "src/persistence/library/library_project_check.hpp"
#include "src/persistence/series/series_list.hpp"

namespace sorvel::persistence {
namespace {

bool is_derived(const model::IndexEntry& entry) {
  return entry.kind == kWorldEntryKind || entry.kind == kNoteKind;
}

void remove_unavailable(model::LibraryIndex& index, const std::string& project) {
  std::erase(index.unavailable_projects, project);
}

// Runs the check and files its outcome: the entries at the end, or the project as unavailable.
void check_into(model::LibraryIndex& index, const std::string& key, const std::string& folder,
                const std::vector<model::Series>& series) {
  auto entries = index_project_world_entries(key, folder, series);
  if (!entries) {
    if (std::find(index.unavailable_projects.begin(), index.unavailable_projects.end(), key) ==
        index.unavailable_projects.end()) {
      index.unavailable_projects.push_back(key);
    }
    return;
  }
  index.entries.insert(index.entries.end(), std::make_move_iterator(entries->begin()),
                       std::make_move_iterator(entries->end()));
}

// The root counts as a component: "a/world.json" and "/a/world.json" are two files. A "." inside
// the path names no folder of its own ("a/./b" is "a/b"); only a leading one is kept.
std::vector<std::string> components_of(const fs::path& path) {
  std::vector<std::string> parts;
  for (const auto& part : path) {
    if (part.empty() || (part == "." && !parts.empty())) continue;
    parts.push_back(part.string());
  }
  return parts;
}

// Whether `path` names the saved World file, as given or in its canonical form, component by
// component.
bool path_matches_either(const fs::path& path, const std::vector<std::string>& given,
                         const std::vector<std::string>& canonical) {
  const auto parts = components_of(path);
  return parts == given || parts == canonical;
}

// Entries of kinds other than "world-entry" and "note" are kept; those two are dropped when they
// come from the saved World.
bool keep_library_entry(const model::IndexEntry& e,
                        const std::function<bool(const fs::path&)>& names_saved_world,
                        const std::string& world_id, const std::set<std::string>& members) {
  if (!is_derived(e)) return true;
  const bool stale = (e.world_file && names_saved_world(*e.world_file)) ||
                     (e.world_id && *e.world_id == world_id) ||
                     (members.contains(e.project_path) && e.world_scope != "book-local") ||
                     (!e.world_file && names_saved_world(fs::path(e.project_path) / "world.json"));
  return !stale;
}

}  // namespace

Result<model::LibraryIndex> load_library_index(const fs::path& data_folder, const fs::path& registry) {
  StorageGuard guard = storage_lock();
  auto series = load_series_list(registry);
  if (!series) return std::move(series).take_error();
  model::LibraryIndex index = read_library_index(data_folder);
  // The file is rewritten only when the index changed. Records that compare equal write the same
  // compact text, so the records are compared rather than two texts of many megabytes.
  const model::LibraryIndex before = index;

  std::map<std::string, std::string> projects;
  for (const model::IndexEntry& entry : index.entries) projects[entry.project_id] = entry.project_path;
  for (const std::string& key : index.unavailable_projects) projects.try_emplace(key, key);
  for (const model::Series& one : *series) {
    for (const model::SeriesBookRef& book : one.books)
      projects.try_emplace(book.project_path, book.project_path);
  }

  // Every project of an entry or of the unavailable list is checked again, so all derived
  // entries and the whole list go at once; the checks then append in ascending key order.
  std::erase_if(index.entries, is_derived);
  index.unavailable_projects.clear();
  for (const auto& [key, folder] : projects) check_into(index, key, folder, *series);
  if (!(index == before)) {
    if (auto r = write_library_index(data_folder, index); !r) return std::move(r).take_error();
  }
  return index;
}

Result<std::uint64_t> put_library_entries(const fs::path& data_folder, const fs::path& registry,
                                          const std::string& project_id,
                                          const std::vector<model::IndexEntry>& entries) {
  StorageGuard guard = storage_lock();
  auto series = load_series_list(registry);
  if (!series) return std::move(series).take_error();
  model::LibraryIndex index = read_library_index(data_folder);
  std::erase_if(index.entries, [&](const model::IndexEntry& e) { return e.project_id == project_id; });
  remove_unavailable(index, project_id);
  for (const model::IndexEntry& entry : entries) {
    if (entry.project_id == project_id && entry.project_path == project_id && !is_derived(entry)) {
      index.entries.push_back(entry);
    }
  }
  check_into(index, project_id, project_id, *series);
  if (auto r = write_library_index(data_folder, index); !r) return std::move(r).take_error();
  return index.entries.size();
}

Result<std::uint64_t> forget_library_project(const fs::path& data_folder, const std::string& project_id) {
  StorageGuard guard = storage_lock();
  model::LibraryIndex index = read_library_index(data_folder);
  const std::size_t removed =
      std::erase_if(index.entries, [&](const model::IndexEntry& e) { return e.project_id == project_id; });
  if (removed == 0) return index.entries.size();
  if (!write_json_atomically(data_folder / kLibraryIndexFile, index)) {
    return make_error("The library index could not be written.");
  }
  return index.entries.size();
}

Result<void> clear_library_index(const fs::path& data_folder) {
  StorageGuard guard = storage_lock();
  const fs::path file = data_folder / kLibraryIndexFile;
  // Nothing to remove when the file's metadata cannot be read, a link that leads nowhere too.
  auto info = followed_metadata(file);
  if (!info || !info->has_value()) return {};
  std::error_code error;
  if (!fs::remove(file, error)) return make_error("The library index could not be removed.");
  (void)sync_folder(data_folder);
  return {};
}

void invalidate_index_for_world(const fs::path& data_folder, const fs::path& registry,
                                const fs::path& world_file, const std::string& world_id) {
  StorageGuard guard = storage_lock();
  auto series = load_series_list(registry);
  if (!series) return;
  model::LibraryIndex index = read_library_index(data_folder);
  auto canonical = canonical_path(world_file);
  if (!canonical) return;
  const auto given = components_of(world_file), resolved = components_of(*canonical);
  const std::function<bool(const fs::path&)> names_saved_world = [&](const fs::path& path) {
    return path_matches_either(path, given, resolved);
  };

  std::set<std::string> members;
  for (const model::Series& one : *series) {
    if (!series_uses_world_file(world_file, *canonical, one)) continue;
    for (const model::SeriesBookRef& book : one.books) members.insert(book.project_path);
  }
  // Every book that works with the World waits for a fresh check, with or without entries yet.
  std::set<std::string> affected = members;
  if (auto parent = parent_of(world_file)) {
    // "b.bookproj/./world.json" lies in "b.bookproj" too.
    while (parent->filename() == "." || (parent->filename().empty() && parent->has_relative_path()))
      *parent = parent->parent_path();
    if (parent->extension() == ".bookproj") affected.insert(parent->string());
  }
  std::erase_if(index.entries, [&](const model::IndexEntry& e) {
    if (keep_library_entry(e, names_saved_world, world_id, members)) return false;
    affected.insert(e.project_id);
    return true;
  });
  for (const std::string& project : affected) {
    if (std::find(index.unavailable_projects.begin(), index.unavailable_projects.end(), project) ==
        index.unavailable_projects.end()) {
      index.unavailable_projects.push_back(project);
    }
  }
  (void)write_library_index(data_folder, index);
}

}  // namespace sorvel::persistence
