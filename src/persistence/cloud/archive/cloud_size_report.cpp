/*
 * Measures a book folder by listing it as a cloud backup would, swapping in the series package and
 * sorting each file into one of six categories. The categories are summed into the total, and the
 * largest files are kept as a short list. Folders count neither as files nor as bytes. The storage
 * lock is held from the first check to the finished report.
 */
#include "src/persistence/cloud/archive/cloud_size_report.hpp"

#include <sys/stat.h>

#include <algorithm>

#include "src/persistence/cloud/series/cloud_series_package.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/projects/project_error.hpp"
#include "src/persistence/projects/project_files.hpp"
#include "src/persistence/recovery/recovery_gates.hpp"

namespace sorvel::persistence::cloud_archive {
namespace j = sorvel::json;
namespace fs = std::filesystem;

SORVEL_JSON_RECORD_TABLE(CloudSizeReport, "CloudSizeReport", j::RecordOptions{},
                         j::field<&CloudSizeReport::sourceBytes>("sourceBytes"),
                         j::field<&CloudSizeReport::fileCount>("fileCount"),
                         j::field<&CloudSizeReport::maxArchiveBytes>("maxArchiveBytes"),
                         j::field<&CloudSizeReport::maxExpandedBytes>("maxExpandedBytes"),
                         j::field<&CloudSizeReport::cacheExcluded>("cacheExcluded"),
                         j::field<&CloudSizeReport::categories>("categories"),
                         j::field<&CloudSizeReport::largestFiles>("largestFiles"));

namespace {

constexpr std::size_t kLargestShown = 15;

// The path equals the folder or lies below it; an empty folder name matches nothing.
bool inside(std::string_view path, std::string folder) {
  while (!folder.empty() && folder.back() == '/') folder.pop_back();
  if (folder.empty()) return false;
  // Trailing slashes have been stripped, so "exports/" matches "exports/a.pdf" but not
  // "exports2/a.pdf".
  return path == folder || (path.size() > folder.size() && path.substr(0, folder.size()) == folder &&
                            path[folder.size()] == '/');
}

// Answers an index into the category list that build_cloud_size_report fills, so the two orders
// must stay in step. The first match wins: with assets in "media" and exports in "media/out", the
// file "media/out/a.pdf" counts as media.
std::size_t category_of(std::string_view path, const model::ProjectManifest& manifest) {
  if (path == manifest.book_file || path == manifest.styles_file || path == "manifest.json") return 0;
  // The rfind at position 0 is a starts-with test. It takes in just what lies under the marker's
  // "world/" folder; a "world.json" directly in the marker folder is not matched by it.
  if (inside(path, manifest.assets_dir) || inside(path, "fonts") || inside(path, "narration") ||
      path.rfind(".sorvel-series-world-v1/world/", 0) == 0)
    return 1;
  if (inside(path, manifest.exports_dir)) return 2;
  if (inside(path, "drafts") || path == "drafts.json") return 3;
  if (inside(path, "snapshots") || inside(path, "apparatus-snapshots")) return 4;
  return 5;
}

}  // namespace

CloudResult<CloudSizeReport> build_cloud_size_report(const fs::path& project_folder) {
  auto guard = storage_lock();
  // The link test has to look at the path as given, because making it canonical resolves a
  // symbolic link and would hide it.
  auto info = link_metadata(project_folder);
  if (!info) return make_local_cloud_error(info.error());
  if (!info->has_value()) return make_local_cloud_error(os_error_text(ENOENT));
  if (S_ISLNK((*info)->st_mode))
    return make_local_cloud_error("Choose the original project folder, not a symbolic link.");
  auto folder = canonical_path(project_folder);
  if (!folder) return make_local_cloud_error(folder.error());
  if (folder->extension() != ".bookproj") return make_local_cloud_error("Choose a Sorvel .bookproj folder.");
  auto manifest = resolve_project_files(*folder);
  if (!manifest) return make_local_cloud_error(manifest.error_text());
  CloudSizeReport report;
  report.cacheExcluded = cloud_cache_excluded(*manifest);
  // No size limit is passed, so a book too large for the cloud still gets a report showing by how
  // much.
  auto listed = collect_cloud_entries(*folder, report.cacheExcluded, std::nullopt);
  if (!listed) return listed.error();
  // The series package replaces any copy of a marker folder left inside the book.
  auto registry = series_registry_path();
  if (!registry) return make_local_cloud_error(registry.error());
  auto package = cloud_series::list_series_package_sizes(*registry, *folder);
  if (!package) return make_local_cloud_error(package.error());
  // An empty package leaves the listing as it is, and marker files already in the book are then
  // counted like others.
  if (!package->empty()) {
    const bool world =
        std::any_of(package->begin(), package->end(), [](const auto& e) { return e.first == "world.json"; });
    // A package with a "world.json" belongs under the World marker, one without it under the
    // member marker.
    const std::string marker = world ? cloud_series::kWorldMarker : cloud_series::kMemberMarker;
    // Both markers are cleared, whichever one is in use, or the old copy and the package would
    // both be counted. An entry for the marker folder itself stays, but the counting loop skips
    // folders.
    std::erase_if(*listed, [](const CloudEntry& e) {
      return e.path.starts_with(std::string(cloud_series::kWorldMarker) + "/") ||
             e.path.starts_with(std::string(cloud_series::kMemberMarker) + "/");
    });
    for (const auto& [name, size] : *package)
      listed->push_back(CloudEntry{marker + "/" + name, size, std::nullopt, false});
  }
  // The position here is the number category_of returns: 0 is "manuscript", 5 is "other". Kinds
  // without files are still reported, with zeros.
  for (const char* kind : {"manuscript", "media", "exports", "drafts", "history", "other"})
    report.categories.push_back({kind, 0, 0});
  std::vector<model::SizeReportFile> files;
  for (const auto& entry : *listed) {
    if (entry.is_dir) continue;
    auto& category = report.categories[category_of(entry.path, *manifest)];
    category.bytes += entry.size;
    category.files += 1;
    files.push_back({entry.path, entry.size});
  }
  // Counted before the list is cut, so it covers the files that largestFiles leaves out.
  report.fileCount = files.size();
  for (const auto& category : report.categories) report.sourceBytes += category.bytes;
  // Largest first, with equal sizes ordered by path. Without that tie-break, std::sort could order
  // equal files differently and change which ones survive the cut.
  std::sort(files.begin(), files.end(), [](const model::SizeReportFile& a, const model::SizeReportFile& b) {
    return a.bytes != b.bytes ? a.bytes > b.bytes : a.path < b.path;
  });
  if (files.size() > kLargestShown) files.resize(kLargestShown);
  report.largestFiles = std::move(files);
  return report;
}

}  // namespace sorvel::persistence::cloud_archive
