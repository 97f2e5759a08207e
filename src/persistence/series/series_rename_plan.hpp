// Applying a reviewed series rename plan: every book, World and apparatus file of the plan is
// checked against what the preview read, snapshotted with "series-rename", and then written in
// one journalled multi-file transaction kept beside `series.json`, so a crash at any point leaves
// every file wholly old or wholly new once the series registry is next opened.
#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

#include "json/result.hpp"
#include "model/series/series.hpp"
#include "model/world/results/command_results.hpp"

namespace sorvel::persistence {

// A member's apparatus as it was loaded before the plan writes it.
struct PlannedApparatusWrite {
  std::filesystem::path project;
  model::ApparatusFile apparatus;
};

// The World file each member may hold: its `projectPath` joined with "world.json", in member order.
std::vector<std::filesystem::path> member_world_files(const std::vector<model::SeriesBookRef>& members);

// Each apparatus update once, for a member, whose book opens and whose apparatus on disk is the
// one the preview read.
Result<std::vector<PlannedApparatusWrite>> check_apparatus_updates(
    const std::vector<model::SeriesBookRef>& members,
    const std::vector<model::SeriesApparatusUpdate>& apparatus);

Result<model::SeriesUpdateCounts> apply_series_rename_plan(
    const std::filesystem::path& registry, std::string_view series_id,
    const std::vector<model::SeriesBookUpdate>& updates, const std::vector<model::SeriesWorldUpdate>& worlds,
    const std::vector<model::SeriesApparatusUpdate>& apparatus);

// Finishes or rolls back a rename interrupted beside this registry; nothing when none is pending.
// Callers hold the storage lock.
Result<void> recover_series_rename(const std::filesystem::path& registry);

}  // namespace sorvel::persistence
