#include "model/feature/writing/writing_stats_readers.hpp"

namespace sorvel::model {
namespace {

namespace j = sorvel::json;

// The day, delta and settings readers take what the statistics file's text reader takes: a key
// of the record given twice is refused, as in text.
j::ReadOptions as_in_text() {
  j::ReadOptions options;
  options.refuse_repeated_keys = true;
  return options;
}

// The record from an array or an object; the table's reader refuses any other kind with the
// record's own expectation.
template <class T>
Result<T> read_either(const j::Value& value, Result<T> (*from_array)(const j::Value&)) {
  if (value.is_array()) return from_array(value);
  return j::read_value<T>(value);
}

// Element by element; an element that is neither an object nor an array is refused by the
// record's reader, and the first refusal ends the list.
template <class T>
Result<std::vector<T>> read_list(const j::Value& list, Result<T> (*from_array)(const j::Value&)) {
  if (!list.is_array()) return j::read_value<std::vector<T>>(list);
  std::vector<T> out;
  for (const j::Value& element : list.as_array()) {
    auto read = read_either<T>(element, from_array);
    if (!read) return std::move(read).take_error();
    out.push_back(std::move(read).value());
  }
  return out;
}

}  // namespace

Result<WritingStatsSettings> read_writing_settings_from_value(const j::Value& object) {
  return j::read_value<WritingStatsSettings>(object, as_in_text());
}
Result<WritingStatsSettings> read_writing_settings_from_array(const j::Value& array) {
  return j::read_value<WritingStatsSettings>(array, as_in_text());
}
Result<WritingStatsSettings> read_writing_settings_argument(const j::Value& value) {
  if (value.is_object()) return read_writing_settings_from_value(value);
  return read_either<WritingStatsSettings>(value, read_writing_settings_from_array);
}

Result<DayDelta> read_day_delta_from_array(const j::Value& array) {
  return j::read_value<DayDelta>(array, as_in_text());
}
Result<DayDelta> read_day_delta_argument(const j::Value& value) {
  if (value.is_object()) return j::read_value<DayDelta>(value, as_in_text());
  return read_either<DayDelta>(value, read_day_delta_from_array);
}

Result<WritingDay> read_writing_day_from_array(const j::Value& array) {
  return j::read_value<WritingDay>(array, as_in_text());
}
Result<MilestoneRecord> read_milestone_record_value(const j::Value& value) {
  return j::read_value<MilestoneRecord>(value);
}
Result<Challenge> read_challenge_from_array(const j::Value& array) { return j::read_value<Challenge>(array); }

Result<std::vector<WritingDay>> read_writing_days_from_values(const j::Value& list) {
  if (!list.is_array()) return j::read_value<std::vector<WritingDay>>(list, as_in_text());
  std::vector<WritingDay> out;
  for (const j::Value& element : list.as_array()) {
    auto read = element.is_array() ? read_writing_day_from_array(element)
                                   : j::read_value<WritingDay>(element, as_in_text());
    if (!read) return std::move(read).take_error();
    out.push_back(std::move(read).value());
  }
  return out;
}
Result<std::vector<MilestoneRecord>> read_milestones_from_values(const j::Value& list) {
  return read_list<MilestoneRecord>(list, read_milestone_record_value);
}
Result<std::vector<Challenge>> read_challenges_from_values(const j::Value& list) {
  return read_list<Challenge>(list, read_challenge_from_array);
}

}  // namespace sorvel::model
