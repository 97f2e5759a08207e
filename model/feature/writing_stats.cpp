// The field table of the writing-statistics settings.
#include "model/feature/writing_stats.hpp"

namespace sorvel::model {
namespace j = sorvel::json;

// Also the member initializer of `writing_days`, so settings built in code and settings read
// without `writingDays` start from the same full week.
std::vector<std::uint32_t> default_writing_days() { return {1, 2, 3, 4, 5, 6, 7}; }

namespace {
constexpr j::Presence kSet = j::defaulted;             // absent: the default; null refused
constexpr j::Presence kMaybe = j::optional_defaulted;  // absent or null: none
}  // namespace

// The default values stand in the struct's member initializers, not here, so changing one there
// changes what a file lacking that key reads as. For example `{"minWords":250}` gives 250 with
// `rolloverHour` 4, `reminderMinute` 1140 and no `dailyWordGoal`. The members under `kMaybe` are
// the `std::optional` ones, and `null_when_absent` keeps their keys in the written object.
SORVEL_JSON_RECORD_TABLE(
    WritingStatsSettings, "WritingStatsSettings", j::RecordOptions{},
    j::field<&WritingStatsSettings::enabled>("enabled", kSet),
    j::field<&WritingStatsSettings::coach_enabled>("coachEnabled", kSet),
    j::field<&WritingStatsSettings::rollover_hour>("rolloverHour", kSet),
    j::field<&WritingStatsSettings::writing_days>("writingDays", kSet),
    j::field<&WritingStatsSettings::daily_word_goal>("dailyWordGoal", kMaybe, j::null_when_absent),
    j::field<&WritingStatsSettings::min_words>("minWords", kSet),
    j::field<&WritingStatsSettings::min_active_minutes>("minActiveMinutes", kSet),
    j::field<&WritingStatsSettings::count_craft_actions>("countCraftActions", kSet),
    j::field<&WritingStatsSettings::deadline_words>("deadlineWords", kMaybe, j::null_when_absent),
    j::field<&WritingStatsSettings::deadline_date>("deadlineDate", kMaybe, j::null_when_absent),
    j::field<&WritingStatsSettings::reminders_enabled>("remindersEnabled", kSet),
    j::field<&WritingStatsSettings::reminder_minute>("reminderMinute", kSet),
    j::field<&WritingStatsSettings::titles_outside_app>("titlesOutsideApp", kSet),
    j::field<&WritingStatsSettings::reminder_offer_answered>("reminderOfferAnswered", kSet),
    j::field<&WritingStatsSettings::reminders_planned_through>("remindersPlannedThrough", kMaybe,
                                                               j::null_when_absent),
    j::field<&WritingStatsSettings::reminders_paused_on>("remindersPausedOn", kMaybe, j::null_when_absent),
    j::field<&WritingStatsSettings::stats_sync_enabled>("statsSyncEnabled", kSet));

// Malformed JSON and a refused field, such as a null `minWords`, both come back as the error of
// the Result.
Result<WritingStatsSettings> read_writing_stats_settings(std::string_view text) {
  return j::read_text<WritingStatsSettings>(text);
}

// Goes through the same table as the text form; the value is already parsed, so no place in a text
// is involved.
Result<WritingStatsSettings> read_writing_stats_settings(const j::Value& value) {
  return j::read_value<WritingStatsSettings>(value);
}

}  // namespace sorvel::model
