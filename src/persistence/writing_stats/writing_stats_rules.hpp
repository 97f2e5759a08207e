// The rules that change and derive the numbers of the writing statistics: a delta added to its
// day, backfilled days merged, settings normalised, challenges and milestones cleaned and merged,
// and the recomputation of kept days, totals and the streak before a save. No file, no clock
// (except `backfilledAt`): every date is one the front end gave.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/feature/writing/writing_stats.hpp"

namespace sorvel::model {
struct Challenge;
}

namespace sorvel::persistence {

inline constexpr std::size_t kChallengeLimit = 50;
inline constexpr std::size_t kMilestoneLimit = 500;

model::WritingStatsFile default_writing_stats_file();
model::WritingDay new_writing_day(std::string date);

// The day of `date` (byte for byte) in `days`, appended when missing.
model::WritingDay& writing_day_for_date(std::vector<model::WritingDay>& days, const std::string& date);

model::WritingStatsSettings normalize_writing_stats_settings(model::WritingStatsSettings settings);
void apply_day_delta(model::WritingDay& day, const model::DayDelta& delta);
void merge_backfilled_days(model::WritingStatsFile& file, const std::vector<model::WritingDay>& days);
std::vector<model::Challenge> normalize_challenges(const std::vector<model::Challenge>& challenges);
std::vector<model::MilestoneRecord> normalize_milestones(
    const std::vector<model::MilestoneRecord>& milestones);
// Normalises `milestones`, merges them by id and sets `milestonesSeededOn` once.
void merge_milestones(model::WritingStatsFile& file, const std::vector<model::MilestoneRecord>& milestones,
                      const std::optional<std::string>& seeded_on);

// Sorts the days, judges each again, rebuilds the totals and the streak up to `today`.
void recompute_writing_stats(model::WritingStatsFile& file, std::string_view today);

}  // namespace sorvel::persistence
