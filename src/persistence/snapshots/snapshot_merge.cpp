// Merging snapshot folders.
#include "src/persistence/snapshots/snapshot_merge.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <set>
#include <string>

#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/folder_walks.hpp"
#include "src/persistence/files/writes/atomic_copy.hpp"
#include "src/persistence/projects/project_paths.hpp"
#include "src/persistence/snapshots/book_snapshots.hpp"
#include "src/persistence/snapshots/snapshot_folder.hpp"

namespace sorvel::persistence {
namespace fs = std::filesystem;

Result<void> merge_snapshots_into(const fs::path& source_project, const fs::path& target_project) {
  auto source = book_snapshots_dir(source_project);
  if (!source) return std::move(source).take_error();
  auto there = link_metadata(*source);
  if (!there) return std::move(there).take_error();
  if (!there->has_value()) return {};
  auto target = book_snapshots_dir(target_project);
  if (!target) return std::move(target).take_error();
  if (auto made = make_folders(*target); !made) return made;

  // The source's list is read without repairing it: the book being replaced stays as it is.
  const auto incoming = peek_snapshot_index(*source);
  auto merged = read_snapshot_index(*target);
  std::set<std::string> listed;
  for (const auto& meta : merged) listed.insert(meta.file);
  for (const auto& meta : incoming) {
    if (listed.contains(meta.file)) continue;
    auto from = resolve_project_child_path(source_project, "snapshots/" + meta.file, ChildKind::File);
    if (!from) return make_error(from.error_text());
    auto info = link_metadata(*from);
    if (!info) return std::move(info).take_error();
    if (!info->has_value()) continue;  // listed but gone: nothing to carry
    auto to = resolve_project_child_path(target_project, "snapshots/" + meta.file, ChildKind::File);
    if (!to) return make_error(to.error_text());
    // An unlisted file of that name in the target gives way to the listed one.
    if (::unlink(to->c_str()) != 0 && errno != ENOENT) return make_error(os_error_text(errno));
    if (auto copied = copy_file_streamed_new(*from, *to); !copied) return copied;
    listed.insert(meta.file);
    merged.push_back(meta);
  }
  sort_snapshots_newest_first(merged);
  return write_snapshot_index(*target, merged);
}

}  // namespace sorvel::persistence
