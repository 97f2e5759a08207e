// Merging snapshot folders.
#include "src/persistence/snapshots/snapshot_merge.hpp"

#include <set>
#include <string>
#include <string_view>

#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/folder_walks.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/files/uuid.hpp"
#include "src/persistence/files/writes/atomic_write.hpp"
#include "src/persistence/projects/project_paths.hpp"
#include "src/persistence/snapshots/book_snapshots.hpp"
#include "src/persistence/snapshots/snapshot_folder.hpp"

namespace sorvel::persistence {
namespace fs = std::filesystem;

Result<void> copy_book_snapshots(const fs::path& source_project, const fs::path& target_project) {
  auto source = book_snapshots_dir(source_project);
  if (!source) return std::move(source).take_error();
  // A source folder that cannot be examined has nothing to carry over.
  auto there = link_metadata(*source);
  if (!there || !there->has_value()) return {};
  auto target = book_snapshots_dir(target_project);
  if (!target) return std::move(target).take_error();
  if (auto made = make_folders(*target); !made) return made;

  const auto incoming = read_snapshot_index(*source);
  auto merged = read_snapshot_index(*target);
  std::set<std::string> listed;
  for (const auto& meta : merged) listed.insert(meta.file);
  for (model::SnapshotMeta meta : incoming) {
    auto from = resolve_project_child_path(source_project, "snapshots/" + meta.file, ChildKind::File);
    if (!from) return make_error(from.error_text());
    auto bytes = read_whole_file(*from, FileKind::Book);
    if (!bytes) return std::move(bytes).take_error();
    auto to = resolve_project_child_path(target_project, "snapshots/" + meta.file, ChildKind::File);
    if (!to) return make_error(to.error_text());
    auto present = read_whole_file_if_present(*to, FileKind::Book);
    if (!present) return std::move(present).take_error();
    if (present->has_value()) {
      if (**present == *bytes) continue;  // the same snapshot is there already
      // Another snapshot holds the name: this one comes in under a fresh name beside it.
      std::string_view stem = meta.file;
      stem.remove_suffix(std::string_view(".json.gz").size());
      meta.file = std::string(stem) + "-" + new_uuid_v4() + ".json.gz";
      to = resolve_project_child_path(target_project, "snapshots/" + meta.file, ChildKind::File);
      if (!to) return make_error(to.error_text());
    }
    if (auto written = write_file_atomically(*to, *bytes); !written) return written;
    // A name the target's list already holds (its file had gone) is listed once: a second record
    // of one file would be pruned as a duplicate of the same day and take the file with it.
    if (listed.insert(meta.file).second) merged.push_back(std::move(meta));
  }
  sort_snapshots_newest_first(merged);
  return write_snapshot_index(*target, merged);
}

}  // namespace sorvel::persistence
