#include "src/commands/world/days_past_limit.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "model/world/far_days.hpp"

namespace sorvel::commands {
namespace {

constexpr double kPastInt64 = 9'223'372'036'854'775'808.0;  // 2^63

bool past_limit(const json::Value& day) {
  if (day.kind() == json::Kind::UInt)
    return day.as_uint() > std::uint64_t{std::numeric_limits<std::int64_t>::max()};
  return day.kind() == json::Kind::Float && std::fabs(day.as_double()) >= kPastInt64;
}

std::string day_text(const json::Value& day) {
  if (day.kind() == json::Kind::UInt) return std::to_string(day.as_uint());
  char text[400];
  std::snprintf(text, sizeof text, "%.0f", day.as_double());
  return text;
}

std::string text_of(const json::Value& record, std::string_view key) {
  const json::Value* text = record.find(key);
  return text != nullptr && text->is_string() ? text->as_string() : std::string();
}

json::Value* member(json::Value& record, std::string_view key) {
  return record.is_object() ? record.as_object().find(key) : nullptr;
}

// The whole number sent: exact for an integer, and for a number read as a double (a negative one
// past the limit) the double's own value, which is whole this far out.
model::WindowNumber sent_number(const json::Value& day) {
  if (day.kind() == json::Kind::UInt) return day.as_uint();
  return static_cast<model::WindowNumber>(day.as_double());
}

// An era's start as a whole number, when it is one the window can have sent.
std::optional<model::WindowNumber> era_start(json::Value& era) {
  const json::Value* day = member(era, "startsOnDay");
  if (day == nullptr || !day->is_number()) return std::nullopt;
  if (day->kind() == json::Kind::Int) return day->as_int();
  if (day->kind() == json::Kind::Float && !(std::fabs(day->as_double()) < 0x1p127)) return std::nullopt;
  return sent_number(*day);
}

constexpr const char* kChangedOutside =
    "The World changed outside Sorvel since it was opened. Open it again; the file was not changed.";

bool week_offset_past_limit(const json::Value& offset) {
  return offset.kind() == json::Kind::Float && offset.as_double() >= 0x1p64;
}

// Whether the number sent, past the limit, is one the window sends for `stored`.
bool window_gave(const json::Value& day, model::WindowNumber stored) {
  return std::fabs(day.as_double()) < 0x1p127 && model::window_number_of(sent_number(day), stored);
}

// Whether the number sent is one the window gives for some day near the limit, so that it came
// from a World the window read rather than from a date typed in.
bool window_gave_near_limit(const json::Value& day) {
  return window_gave(day, std::numeric_limits<std::int64_t>::max()) ||
         window_gave(day, std::numeric_limits<std::int64_t>::min());
}

// The day at `key` of `record`, past the limit, becomes `stored` when the window gave it for that.
// `stored` is the day of the same record in the stored World, when it holds that record.
Result<void> take(json::Value& record, std::string_view key, std::optional<std::int64_t> stored,
                  const std::string& what, ChangedOutside changed_outside) {
  json::Value* day = member(record, key);
  if (day == nullptr || !past_limit(*day)) return {};
  if (stored && window_gave(*day, *stored)) {
    *day = json::Value::from_int(*stored);
    return {};
  }
  if (stored && window_gave_near_limit(*day)) {
    if (changed_outside == ChangedOutside::Refuse) return make_error(kChangedOutside);
    *day = json::Value::from_int(day->as_double() < 0 ? std::numeric_limits<std::int64_t>::min()
                                                      : std::numeric_limits<std::int64_t>::max());
    return {};
  }
  return make_error(what + " is dated day " + day_text(*day) +
                    ", too far from the calendar's start for a World to keep. Give it a nearer date.");
}

// The calendar's week offset is unsigned: within 1024 of 2^64 the window holds it as 2^64, past
// the limit, and sends that back for the stored offset.
Result<void> take_week_offset(json::Value& calendar, const model::WorldCalendar* kept,
                              ChangedOutside changed_outside) {
  json::Value* offset = member(calendar, "weekOffset");
  if (offset == nullptr || !week_offset_past_limit(*offset)) return {};
  constexpr std::uint64_t kLargest = std::numeric_limits<std::uint64_t>::max();
  if (kept && window_gave(*offset, kept->week_offset)) {
    *offset = json::Value::from_uint(kept->week_offset);
    return {};
  }
  if (kept && window_gave(*offset, kLargest)) {
    if (changed_outside == ChangedOutside::Refuse) return make_error(kChangedOutside);
    *offset = json::Value::from_uint(kLargest);
    return {};
  }
  return make_error("The calendar's week offset " + day_text(*offset) +
                    " is too large for a World to keep. Give it a smaller one.");
}

json::Array* list(json::Value& world, std::string_view key) {
  json::Value* items = member(world, key);
  return items != nullptr && items->is_array() ? &items->as_array() : nullptr;
}

}  // namespace

Result<void> take_stored_days_past_limit(json::Value& world, const StoredWorldSource& stored_world,
                                         ChangedOutside changed_outside) {
  const model::World* stored = nullptr;
  bool asked = false;
  const auto ask = [&] {
    if (!asked) stored = stored_world();
    asked = true;
    return stored;
  };
  if (json::Array* events = list(world, "events"))
    for (auto& event : *events) {
      std::optional<std::int64_t> day;
      if (const json::Value* sent = member(event, "day"); sent && past_limit(*sent) && ask())
        for (const auto& kept : stored->events)
          if (kept.id == text_of(event, "id")) day = kept.day;
      if (auto taken =
              take(event, "day", day, "The event \"" + text_of(event, "title") + "\"", changed_outside);
          !taken)
        return taken;
    }
  if (json::Array* entities = list(world, "entities"))
    for (auto& entity : *entities) {
      const model::WorldEntity* kept = nullptr;
      const json::Value* born = member(entity, "bornDay");
      const json::Value* died = member(entity, "diedDay");
      if (((born && past_limit(*born)) || (died && past_limit(*died))) && ask())
        for (const auto& candidate : stored->entities)
          if (candidate.id == text_of(entity, "id")) kept = &candidate;
      const std::string name = "\"" + text_of(entity, "name") + "\"";
      if (auto taken = take(entity, "bornDay", kept ? kept->born_day : std::nullopt, "The birth of " + name,
                            changed_outside);
          !taken)
        return taken;
      if (auto taken = take(entity, "diedDay", kept ? kept->died_day : std::nullopt, "The death of " + name,
                            changed_outside);
          !taken)
        return taken;
    }
  json::Value* calendar = member(world, "calendar");
  if (calendar == nullptr || !calendar->is_object()) return {};
  const model::WorldCalendar* kept = nullptr;
  const json::Value* first_year = member(*calendar, "epochYear");
  const json::Value* week_offset = member(*calendar, "weekOffset");
  bool any_past =
      (first_year && past_limit(*first_year)) || (week_offset && week_offset_past_limit(*week_offset));
  if (json::Array* eras = list(*calendar, "eras"))
    for (auto& era : *eras)
      if (const json::Value* day = member(era, "startsOnDay"); day && past_limit(*day)) any_past = true;
  if (any_past && ask() && stored->calendar) kept = &*stored->calendar;
  if (auto taken = take(*calendar, "epochYear", kept ? std::optional(kept->epoch_year) : std::nullopt,
                        "The calendar's first year", changed_outside);
      !taken)
    return taken;
  if (auto taken = take_week_offset(*calendar, kept, changed_outside); !taken) return taken;
  if (json::Array* eras = list(*calendar, "eras")) {
    std::vector<std::string> names;
    std::vector<model::SentEra> sent_eras;
    for (const auto& era : *eras) names.push_back(text_of(era, "name"));
    for (std::size_t k = 0; k < eras->size(); ++k) sent_eras.push_back({names[k], era_start((*eras)[k])});
    const auto matched = kept ? model::stored_eras_of(sent_eras, kept->eras)
                              : std::vector<std::optional<std::size_t>>(eras->size());
    for (std::size_t k = 0; k < eras->size(); ++k) {
      // An era that is none of the stored ones is still read against the first stored one of its
      // name, so that a start near the limit changed outside is named a change.
      std::optional<std::int64_t> day;
      if (matched[k]) day = kept->eras[*matched[k]].starts_on_day;
      const json::Value* sent = member((*eras)[k], "startsOnDay");
      if (kept && !day && sent && past_limit(*sent))
        for (const auto& stored_era : kept->eras)
          if (!day && stored_era.name == names[k]) day = stored_era.starts_on_day;
      if (auto taken = take((*eras)[k], "startsOnDay", day, "The era \"" + names[k] + "\"", changed_outside);
          !taken)
        return taken;
    }
  }
  return {};
}

}  // namespace sorvel::commands
