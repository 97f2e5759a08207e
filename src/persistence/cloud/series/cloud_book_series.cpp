/*
 * Reports which series the registry lists a book in, and which of its recovery copies have a saved
 * series link beside them. The registry lookup comes first; then the book's recovery folder is
 * scanned for link folders whose copy still exists. One storage lock covers both parts. A link
 * that cannot be read becomes a problem on its own version, while a failed registry read or folder
 * listing fails the whole answer.
 */
#include "src/persistence/cloud/series/cloud_book_series.hpp"

#include <algorithm>

#include "src/persistence/cloud/series/cloud_series_package.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/folder_walks.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/files/uuid.hpp"
#include "src/persistence/recovery/recovery_gates.hpp"
#include "src/persistence/series/series_list.hpp"

namespace sorvel::persistence::cloud_series {
namespace j = sorvel::json;
namespace fs = std::filesystem;

SORVEL_JSON_RECORD_TABLE(CloudSeriesPlace, "CloudSeriesPlace", j::RecordOptions{},
                         j::field<&CloudSeriesPlace::id>("id"), j::field<&CloudSeriesPlace::name>("name"),
                         j::field<&CloudSeriesPlace::position>("position"),
                         j::field<&CloudSeriesPlace::world>("world"));
SORVEL_JSON_RECORD_TABLE(CloudVersionSeries, "CloudVersionSeries", j::RecordOptions{},
                         j::field<&CloudVersionSeries::file>("file"),
                         j::field<&CloudVersionSeries::series>("series"),
                         j::field<&CloudVersionSeries::world>("world"),
                         j::field<&CloudVersionSeries::problem>("problem", j::optional, j::null_when_absent));
// A book outside any series gets an explicit null for "series" in the JSON.
SORVEL_JSON_RECORD_TABLE(CloudBookSeries, "CloudBookSeries", j::RecordOptions{},
                         j::field<&CloudBookSeries::series>("series", j::optional, j::null_when_absent),
                         j::field<&CloudBookSeries::versions>("versions"));

namespace {

// A link folder is named after its copy: "<id>.series-world" stands beside "<id>.bookproj".
constexpr std::string_view kSavedLink = ".series-world";

// The saved series link beside one recovery copy, read as putting that copy back reads it.
CloudVersionSeries saved_link(const fs::path& saved, const std::string& copy_id) {
  CloudVersionSeries version{"cloud-recovery:" + copy_id, "", false, std::nullopt};
  // Three outcomes are told apart: an unreadable link keeps its error text, an absent package gets
  // a fixed message, and a package that was read fills in the series name and World flag.
  auto package = read_series_markers(saved);
  if (!package) {
    version.problem = package.error();
  } else if (!package->has_value()) {
    version.problem = "The saved series World is missing";
  } else {
    auto member = j::read_record<model::Member>(*(*package)->at("member.json").bytes);
    if (member) version.series = member->name;
    // The World flag depends on "world.json" being in the package; a membership without a shared
    // World has just its member record.
    version.world = (*package)->count("world.json") > 0;
  }
  return version;
}

}  // namespace

Result<CloudBookSeries> cloud_book_series(const fs::path& registry, const fs::path& book_folder) {
  auto guard = storage_lock();
  CloudBookSeries answer;
  auto list = load_series_list(registry);
  if (!list) return std::move(list).take_error();
  auto found = find_series_member(*list, book_folder);
  if (!found) return std::move(found).take_error();
  // Not being listed in a series is no error: the place stays empty and the recovery versions are
  // still gathered, as they may date from an earlier membership.
  if (found->has_value()) {
    const model::Member& member = (*found)->member;
    answer.series =
        CloudSeriesPlace{member.id, member.name, member.position, (*found)->world_path.has_value()};
  }

  // Only a book folder has recovery versions.
  if (fs::path(last_component(book_folder)).extension() != ".bookproj") return answer;
  auto location = cloud_recovery_location(book_folder);
  if (!location) return std::move(location).take_error();
  auto there = followed_metadata(location->recovery_folder);
  // A recovery folder that is missing or can't be examined counts as having no versions, so the
  // series part is still answered.
  if (!there || !there->has_value()) return answer;
  auto listed = list_folder(location->recovery_folder);
  if (!listed) return std::move(listed).take_error();
  for (const auto& item : *listed) {
    const std::string& name = item.name;
    // A name no longer than the suffix has no copy id in front of it. The length test also keeps
    // the subtraction in the next condition from wrapping below zero.
    if (item.type != EntryType::Folder || name.size() <= kSavedLink.size() ||
        name.compare(name.size() - kSavedLink.size(), kSavedLink.size(), kSavedLink) != 0)
      continue;
    const std::string copy_id = name.substr(0, name.size() - kSavedLink.size());
    // Accepts an id only if it is already in canonical form; another spelling of the same UUID is
    // skipped.
    if (canonical_uuid(copy_id) != copy_id) continue;
    auto copy = link_metadata(location->recovery_folder / (copy_id + ".bookproj"));
    if (!copy || !copy->has_value()) continue;  // a link whose copy has gone is nobody's
    answer.versions.push_back(saved_link(location->recovery_folder / name, copy_id));
  }
  // All the names share one prefix, so this orders by copy id and makes the answer independent of
  // the order in which the folder was listed.
  std::sort(answer.versions.begin(), answer.versions.end(),
            [](const auto& a, const auto& b) { return a.file < b.file; });
  return answer;
}

}  // namespace sorvel::persistence::cloud_series
