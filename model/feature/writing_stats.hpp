// The author's writing-statistics settings (`settings` of `writing_stats.json` and the argument
// of the settings command): every field has a default, so any object, even an empty one, is a
// settings record; unknown keys are skipped. Field order is the positional order and the written
// key order; every key is always written, an absent value as null. The table lives in
// writing_stats.cpp.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/record.hpp"
#include "json/value.hpp"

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
