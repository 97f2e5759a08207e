/*
 * Decides which series package goes with a book's cloud listing and makes room for it. The
 * registry is asked first and marker folders inside the book are the fallback. The marker folders
 * are then checked for foreign files, and their entries are dropped from the caller's list. Last,
 * the remaining entries and the package are tested together for name clashes, entry count and
 * total size. Errors found after the removal return with the list already reduced.
 */
#include "src/persistence/cloud/archive/cloud_series_entries.hpp"

#include <algorithm>
#include <set>

#include "src/persistence/recovery/recovery_gates.hpp"

namespace sorvel::persistence::cloud_archive {

namespace fs = std::filesystem;
namespace cs = cloud_series;

namespace {

// The character after the prefix must be a slash, so "a/b" lies in "a" while "ab" does not.
bool in_folder(std::string_view path, std::string_view folder) {
  return path == folder ||
         (path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '/');
}

}  // namespace

std::string series_archive_path(const cs::SeriesPackage& package, const std::string& name) {
  return cs::series_marker_folder_name(package) + "/" + name;
}

CloudResult<std::optional<cs::SeriesPackage>> check_series_package_entries(const fs::path& book_folder,
                                                                           std::vector<CloudEntry>& entries) {
  std::optional<cs::SeriesPackage> package;
  // A registry that fails to answer is an error, not a reason to fall back; the markers in the
  // book are read only when the registry succeeds with no package.
  if (auto registry = series_registry_path(); !registry) {
    return make_local_cloud_error(registry.error());
  } else if (auto collected = cs::collect_series_package(*registry, book_folder); !collected) {
    return make_local_cloud_error(collected.error());
  } else {
    package = std::move(*collected);
  }
  if (!package) {
    auto carried = cs::read_series_markers(book_folder);
    if (!carried) return make_local_cloud_error(carried.error());
    package = std::move(*carried);
  }
  if (!package) return std::optional<cs::SeriesPackage>();
  const std::string member = cs::kMemberMarker, world = cs::kWorldMarker;

  // Both marker names are checked whichever one the package uses. A plain file with such a name
  // would stand where a folder is needed.
  for (const auto& entry : entries)
    if (!entry.is_dir && (entry.path == member || entry.path == world))
      return make_local_cloud_error("A project file conflicts with a reserved Cloud series folder.");
  // These checks must come before the erase below, which would silently drop an unknown file from
  // the backup instead of reporting it.
  for (const auto& entry : entries)
    if (!entry.is_dir && entry.path.starts_with(member + "/") && entry.path != member + "/member.json")
      return make_local_cloud_error("Unexpected file in the Cloud series membership folder.");
  for (const auto& entry : entries) {
    if (entry.is_dir || !entry.path.starts_with(world + "/")) continue;
    const std::string_view rest = std::string_view(entry.path).substr(world.size() + 1);
    if (rest != "world.json" && rest != "member.json" && !rest.starts_with("world/"))
      return make_local_cloud_error("Unexpected file in the Cloud series folder. Your local files are safe.");
  }
  // Removes the marker folders' own entries as well as everything under them, so the package's
  // entries don't appear twice.
  std::erase_if(entries,
                [&](const CloudEntry& e) { return in_folder(e.path, member) || in_folder(e.path, world); });

  std::set<std::string> lowered;
  std::uint64_t total = 0;
  // Exact marker paths are gone by now, so a match here is a path that differs from a marker in
  // letter case. The two would merge on a file system that ignores case.
  for (const auto& entry : entries) {
    std::string lower = cloud_lower_case(entry.path);
    if (in_folder(lower, member) || in_folder(lower, world))
      return make_local_cloud_error("A project folder conflicts with the portable series World.");
    lowered.insert(std::move(lower));
    if (!entry.is_dir) total += entry.size;
  }
  for (const auto& [name, source] : *package) {
    auto valid = validate_cloud_path(series_archive_path(*package, name));
    if (!valid) return valid.error();
    // The set already holds the book's paths and the package names handled so far, so a failed
    // insert means two paths that differ at most in case.
    if (!lowered.insert(cloud_lower_case(*valid)).second)
      return make_local_cloud_error("Series World filenames conflict on another device.");
    total += cs::series_source_size(source);
  }
  // The set counts folders as well as files, for book and package together. A count exactly at the
  // limit passes.
  if (lowered.size() > kCloudEntryLimit)
    return make_cloud_limit_error(kArchiveEntryLimit,
                                  "The book and its series World exceed the Cloud file count limit.");
  if (total > kCloudExpandedLimit)
    return make_cloud_limit_error(kArchiveContentsTooLarge,
                                  "The book and its series World exceed the Cloud size limit.");
  return package;
}

}  // namespace sorvel::persistence::cloud_archive
