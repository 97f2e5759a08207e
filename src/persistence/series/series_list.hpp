// The author's series registry `series.json`: a JSON array of series, read whole and written
// whole. Every change is made to a copy and stored as the last step, through the atomic writer.
#pragma once

#include <filesystem>
#include <vector>

#include "json/result.hpp"
#include "model/series/series.hpp"

namespace sorvel::persistence {

// Under the storage lock: the pending series journals are settled (or refuse), then the list is
// read. A missing file is the empty list.
Result<std::vector<model::Series>> load_series_list(const std::filesystem::path& registry);

// The registry as it is on disk, without settling anything: a missing file is the empty list;
// "Your series list could not be read." when it cannot be inspected or read, "Your
// series list file appears to be damaged and could not be read." when they are not a list of
// series. The file is never touched.
Result<std::vector<model::Series>> read_series_file(const std::filesystem::path& registry);

// Under the storage lock: refuses while a World transfer or an original World restoration is
// pending beside the registry, creates its folder when missing, and stores the whole list as
// pretty JSON through the atomic writer ("Your series list could not be saved." on failure,
// the old file then left whole).
Result<void> write_series_registry(const std::filesystem::path& registry,
                                   const std::vector<model::Series>& series);

// Whether the series shares the World at `world_file`: its `worldPath` joined with "world.json"
// equals the World file as passed, or else its canonical form, component by component. A series
// without `worldPath` shares none.
bool series_uses_world_file(const std::filesystem::path& world_file,
                            const std::filesystem::path& canonical_world_file, const model::Series& series);

// The series (each once, in list order) of which at least one member's `projectPath`,
// canonicalised, is the canonical project folder; a member path that cannot be canonicalised is
// passed over.
std::vector<const model::Series*> series_owning_book(const std::vector<model::Series>& series,
                                                     const std::filesystem::path& canonical_folder);

// The members of a series by `position`, ascending; equal positions keep their stored order.
std::vector<model::SeriesBookRef> sorted_series_members(const model::Series& series);

}  // namespace sorvel::persistence
