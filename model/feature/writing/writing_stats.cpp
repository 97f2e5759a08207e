// The field table of the writing-statistics settings.
#include "model/feature/writing/writing_stats.hpp"

namespace sorvel::model {
namespace j = sorvel::json;

// Gives the initial value of the writing_days member, so settings without "writingDays" count
// every day. A list that is given replaces this one whole: [1, 3] means Monday and Wednesday, with
// no merging.
std::vector<std::uint32_t> default_writing_days() { return {1, 2, 3, 4, 5, 6, 7}; }

namespace {
// The default is the member's initial value in the struct, so changing an initialiser in the
// header also changes how JSON lacking that key reads: without "minWords" the result is 100.
constexpr j::Presence kSet = j::defaulted;             // absent: the default; null refused
// For the std::optional members, where none is a meaning of its own and must not be confused with
// zero or an empty string.
constexpr j::Presence kMaybe = j::optional_defaulted;  // absent or null: none
}  // namespace

// Settings can also arrive as an array, matched by position, so the order here is part of the
// format: rolloverHour is the third element and minWords the sixth. Inserting or moving a field
// would shift the meaning of the elements after it.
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

// The keys without a presence argument (date, wordsAdded, netWords, activeMinutes and kept) must
// be given; the zeros in the struct do not replace them. A day without "source" reads as "live".
// The net count is signed, unlike the added and removed counts, so a day of heavy cutting can go
// below zero.
SORVEL_JSON_RECORD_TABLE(WritingDay, "WritingDay", j::RecordOptions{}, j::field<&WritingDay::date>("date"),
                         j::field<&WritingDay::tz>("tz", kSet),
                         j::field<&WritingDay::utc_offset_minutes>("utcOffsetMinutes", kSet),
                         j::field<&WritingDay::words_added>("wordsAdded"),
                         j::field<&WritingDay::words_removed>("wordsRemoved", kSet),
                         j::field<&WritingDay::net_words>("netWords"),
                         j::field<&WritingDay::active_minutes>("activeMinutes"),
                         j::field<&WritingDay::craft_actions>("craftActions", kSet),
                         j::field<&WritingDay::sessions>("sessions", kSet),
                         j::field<&WritingDay::projects>("projects", kSet),
                         j::field<&WritingDay::kept>("kept"), j::field<&WritingDay::kept_by>("keptBy", kSet),
                         j::field<&WritingDay::source>("source", kSet));

// Only the date is required, so an object holding just that is a valid increment of nothing: zero
// words, zero minutes and no ended session. projectId has no null_when_absent, unlike the other
// optional fields of these tables, which matters only for writing, and a delta is only read.
SORVEL_JSON_RECORD_TABLE(DayDelta, "DayDelta", j::RecordOptions{}, j::field<&DayDelta::date>("date"),
                         j::field<&DayDelta::tz>("tz", kSet),
                         j::field<&DayDelta::utc_offset_minutes>("utcOffsetMinutes", kSet),
                         j::field<&DayDelta::project_id>("projectId", kMaybe),
                         j::field<&DayDelta::words_added>("wordsAdded", kSet),
                         j::field<&DayDelta::words_removed>("wordsRemoved", kSet),
                         j::field<&DayDelta::active_minutes>("activeMinutes", kSet),
                         j::field<&DayDelta::craft_actions>("craftActions", kSet),
                         j::field<&DayDelta::session_ended>("sessionEnded", kSet));

// These keys are required once a totals object is present, except wordsRemoved, which falls back
// to 0. Leaving out the whole "totals" key of the file is different: that gives a StatsTotals of
// zeros.
SORVEL_JSON_RECORD_TABLE(StatsTotals, "StatsTotals", j::RecordOptions{},
                         j::field<&StatsTotals::words_added>("wordsAdded"),
                         j::field<&StatsTotals::words_removed>("wordsRemoved", kSet),
                         j::field<&StatsTotals::active_minutes>("activeMinutes"),
                         j::field<&StatsTotals::sessions>("sessions"),
                         j::field<&StatsTotals::days_kept>("daysKept"));

// As with the totals, a streak object that is present must give current and best, while a file
// with no "streak" key starts from zeros. A missing or null date means that no such day is
// recorded.
SORVEL_JSON_RECORD_TABLE(StreakState, "StreakState", j::RecordOptions{},
                         j::field<&StreakState::current>("current"), j::field<&StreakState::best>("best"),
                         j::field<&StreakState::last_kept_date>("lastKeptDate", kMaybe, j::null_when_absent),
                         j::field<&StreakState::rest_tokens>("restTokens", kSet),
                         j::field<&StreakState::last_repair_date>("lastRepairDate", kMaybe,
                                                                  j::null_when_absent));

// An empty seenOn or label is written as null and reads back as none, so the difference between
// none and an empty string survives a round trip.
SORVEL_JSON_RECORD_TABLE(MilestoneRecord, "MilestoneRecord", j::RecordOptions{},
                         j::field<&MilestoneRecord::id>("id"),
                         j::field<&MilestoneRecord::reached_on>("reachedOn"),
                         j::field<&MilestoneRecord::quiet>("quiet", kSet),
                         j::field<&MilestoneRecord::seen_on>("seenOn", kMaybe, j::null_when_absent),
                         j::field<&MilestoneRecord::label>("label", kMaybe, j::null_when_absent));

// The smallest file that reads has just "version" and "createdAt"; settings, streak and totals
// then take their struct defaults and the lists stay empty. Null is not a way to leave those out,
// since kSet refuses it. The element table for challenges is in writing_workflow.cpp.
SORVEL_JSON_RECORD_TABLE(
    WritingStatsFile, "WritingStatsFile", j::RecordOptions{}, j::field<&WritingStatsFile::version>("version"),
    j::field<&WritingStatsFile::created_at>("createdAt"),
    j::field<&WritingStatsFile::backfilled_at>("backfilledAt", kMaybe, j::null_when_absent),
    j::field<&WritingStatsFile::settings>("settings", kSet), j::field<&WritingStatsFile::days>("days", kSet),
    j::field<&WritingStatsFile::streak>("streak", kSet), j::field<&WritingStatsFile::totals>("totals", kSet),
    j::field<&WritingStatsFile::challenges>("challenges", kSet),
    j::field<&WritingStatsFile::milestones>("milestones", kSet),
    j::field<&WritingStatsFile::milestones_seeded_on>("milestonesSeededOn", kMaybe, j::null_when_absent));

// Both overloads go through the one settings table, so a key added there reaches text and parsed
// values alike.
Result<WritingStatsSettings> read_writing_stats_settings(std::string_view text) {
  return j::read_text<WritingStatsSettings>(text);
}

// Passes no ReadOptions, whereas the settings readers in writing_stats_readers.cpp ask for
// repeated keys to be refused.
Result<WritingStatsSettings> read_writing_stats_settings(const j::Value& value) {
  return j::read_value<WritingStatsSettings>(value);
}

}  // namespace sorvel::model
