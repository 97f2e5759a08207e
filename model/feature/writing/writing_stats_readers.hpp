// The readers of the writing-statistics records as the commands receive them, parsed values:
// each record from an object (its keys, any order, others ignored) or from an array (its members
// in table order), and the lists of days, milestones and challenges element by element, the
// first refused element refusing the list. Shapes and types only; meaning is judged later.
#pragma once

#include <vector>

#include "json/value.hpp"
#include "model/feature/writing/writing_stats.hpp"

namespace sorvel::model {

Result<WritingStatsSettings> read_writing_settings_from_value(const json::Value& object);
Result<WritingStatsSettings> read_writing_settings_from_array(const json::Value& array);
// An object or an array; another kind is refused.
Result<WritingStatsSettings> read_writing_settings_argument(const json::Value& value);

Result<DayDelta> read_day_delta_from_array(const json::Value& array);
// An object or an array; another kind is refused.
Result<DayDelta> read_day_delta_argument(const json::Value& value);

Result<WritingDay> read_writing_day_from_array(const json::Value& array);
// A milestone of the command's list, from an object or an array.
Result<MilestoneRecord> read_milestone_record_value(const json::Value& value);
Result<Challenge> read_challenge_from_array(const json::Value& array);

Result<std::vector<WritingDay>> read_writing_days_from_values(const json::Value& list);
Result<std::vector<MilestoneRecord>> read_milestones_from_values(const json::Value& list);
Result<std::vector<Challenge>> read_challenges_from_values(const json::Value& list);

}  // namespace sorvel::model
