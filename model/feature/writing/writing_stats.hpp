// The author's writing-statistics settings (`settings` of `writing_stats.json` and the argument
// of the settings command): every field has a default, so any object, even an empty one, is a
// settings record; unknown keys are skipped. Field order is the positional order and the written
// key order; every key is always written, an absent value as null. The table lives in
// writing_stats.cpp.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/record.hpp"
#include "json/value.hpp"
#include "model/feature/writing/writing_workflow.hpp"

namespace sorvel::model {

// The days of the writing week when none are given: 1 (Monday) to 7 (Sunday), every day.
std::vector<std::uint32_t> default_writing_days();

struct WritingStatsSettings {
  bool enabled = true;
  bool coach_enabled = true;
  std::uint32_t rollover_hour = 4;
  std::vector<std::uint32_t> writing_days = default_writing_days();
  std::optional<std::int64_t> daily_word_goal;
  std::int64_t min_words = 100;
  std::uint32_t min_active_minutes = 10;
  bool count_craft_actions = true;
  std::optional<std::int64_t> deadline_words;
  std::optional<std::string> deadline_date;
  bool reminders_enabled = false;
  std::uint32_t reminder_minute = 1140;  // 19:00
  bool titles_outside_app = false;
  bool reminder_offer_answered = false;
  std::optional<std::string> reminders_planned_through;
  std::optional<std::string> reminders_paused_on;
  bool stats_sync_enabled = false;
  bool operator==(const WritingStatsSettings&) const = default;
};
SORVEL_JSON_RECORD(WritingStatsSettings);

// The `source` of a day recorded as the author writes, and of a day read without one.
inline std::string writing_day_source_live() { return "live"; }

// Everything recorded for one calendar day; `date` identifies the day within the list.
struct WritingDay {
  std::string date;
  std::string tz;
  std::int32_t utc_offset_minutes = 0;
  std::uint64_t words_added = 0;
  std::uint64_t words_removed = 0;
  std::int64_t net_words = 0;
  std::uint32_t active_minutes = 0;
  std::uint32_t craft_actions = 0;
  std::uint32_t sessions = 0;
  std::map<std::string, std::int64_t> projects;  // net words per book project
  bool kept = false;
  std::string kept_by;                             // "words", "minutes", "craft", "repair" or empty
  std::string source = writing_day_source_live();  // or "backfill"
  bool operator==(const WritingDay&) const = default;
};
SORVEL_JSON_RECORD(WritingDay);

// The increment the front end sends while the author writes; only ever read.
struct DayDelta {
  std::string date;
  std::string tz;
  std::int32_t utc_offset_minutes = 0;
  std::optional<std::string> project_id;
  std::uint64_t words_added = 0;
  std::uint64_t words_removed = 0;
  std::uint32_t active_minutes = 0;
  std::uint32_t craft_actions = 0;
  bool session_ended = false;
  bool operator==(const DayDelta&) const = default;
};
SORVEL_JSON_RECORD(DayDelta);

// The all-time sums over the days, rebuilt by every recomputation.
struct StatsTotals {
  std::uint64_t words_added = 0;
  std::uint64_t words_removed = 0;
  std::uint64_t active_minutes = 0;
  std::uint64_t sessions = 0;
  std::uint32_t days_kept = 0;
  bool operator==(const StatsTotals&) const = default;
};
SORVEL_JSON_RECORD(StatsTotals);

struct StreakState {
  std::uint32_t current = 0;
  std::uint32_t best = 0;
  std::optional<std::string> last_kept_date;
  std::uint32_t rest_tokens = 0;
  std::optional<std::string> last_repair_date;  // the `today` of the last accepted repair
  bool operator==(const StreakState&) const = default;
};
SORVEL_JSON_RECORD(StreakState);

struct MilestoneRecord {
  std::string id;
  std::string reached_on;
  bool quiet = false;
  std::optional<std::string> seen_on;
  std::optional<std::string> label;
  bool operator==(const MilestoneRecord&) const = default;
};
SORVEL_JSON_RECORD(MilestoneRecord);

// "writing_stats.json": the author's statistics across every book.
struct WritingStatsFile {
  std::uint32_t version = 1;
  std::string created_at;
  std::optional<std::string> backfilled_at;
  WritingStatsSettings settings;
  std::vector<WritingDay> days;
  StreakState streak;
  StatsTotals totals;
  std::vector<Challenge> challenges;
  std::vector<MilestoneRecord> milestones;
  std::optional<std::string> milestones_seeded_on;
  bool operator==(const WritingStatsFile&) const = default;
};
SORVEL_JSON_RECORD(WritingStatsFile);

// The settings of a new statistics file: every default.
inline WritingStatsSettings default_writing_stats_settings() { return {}; }

// From JSON text (errors end " at line L column C") and from a parsed value (the command's
// argument); both apply the same defaults and refusals.
Result<WritingStatsSettings> read_writing_stats_settings(std::string_view text);
Result<WritingStatsSettings> read_writing_stats_settings(const json::Value& value);
inline Result<WritingStatsSettings> read_writing_stats_settings(const char* text) {
  return read_writing_stats_settings(std::string_view(text));
}

}  // namespace sorvel::model
