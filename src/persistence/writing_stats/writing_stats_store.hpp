// The store of "writing_stats.json" in the application's data folder: loading (a damaged file is
// set aside as "writing_stats.corrupt.json"; one that cannot be read as UTF-8 text stays until a
// save sets it aside there), saving whole through the atomic writer, removing,
// and the operations of the statistics commands. Each changing operation holds the statistics
// lock from its load to its save, so overlapping commands, in this process or another, never
// lose each other's changes.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "model/feature/writing/writing_stats.hpp"
#include "src/persistence/projects/project_error.hpp"

namespace sorvel::persistence {

inline constexpr const char* kWritingStatsFileName = "writing_stats.json";
inline constexpr const char* kWritingStatsCorruptName = "writing_stats.corrupt.json";
inline constexpr const char* kWritingStatsLockName = ".writing_stats.lock";

using StatsResult = ProjectResult<model::WritingStatsFile>;

Result<model::WritingStatsFile> read_writing_stats_file(std::string_view text);
std::string write_writing_stats_pretty(const model::WritingStatsFile& file);
std::string write_writing_stats_compact(const model::WritingStatsFile& file);

// Never fails: a missing or unreadable file gives a new record and moves nothing; a damaged one
// is moved aside.
model::WritingStatsFile load_writing_stats(const std::filesystem::path& folder);
ProjectResult<std::monostate> save_writing_stats(const std::filesystem::path& folder,
                                                 const model::WritingStatsFile& file);
ProjectResult<std::monostate> remove_writing_stats_file(const std::filesystem::path& folder);

StatsResult update_writing_stats_settings(const std::filesystem::path& folder,
                                          const model::WritingStatsSettings& settings,
                                          const std::string& today);
StatsResult replace_writing_challenges(const std::filesystem::path& folder,
                                       const std::vector<model::Challenge>& challenges,
                                       const std::string& today);
StatsResult merge_writing_milestones(const std::filesystem::path& folder,
                                     const std::vector<model::MilestoneRecord>& milestones,
                                     const std::optional<std::string>& seeded_on);
StatsResult record_writing_delta(const std::filesystem::path& folder, const model::DayDelta& delta);
StatsResult backfill_writing_days(const std::filesystem::path& folder,
                                  const std::vector<model::WritingDay>& days, const std::string& today);

// A refusal of the repair (one of its five sentences) or a storage error, as the author's text.
using RepairResult = std::variant<model::WritingStatsFile, std::string>;
RepairResult repair_writing_day(const std::filesystem::path& folder, const std::string& date,
                                const std::string& today);

}  // namespace sorvel::persistence
