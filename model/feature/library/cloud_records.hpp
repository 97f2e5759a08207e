// The record kept beside each local recovery copy of a book (`HistoryRecord`): which book, why
// the copy was made and when (RFC 3339 text in UTC). Its keys are snake_case; every key is
// required, unknown keys are skipped, and the positional form has exactly three elements. It is
// written pretty with its keys in this order. The table lives in cloud_records.cpp.
#pragma once

#include <string>
#include <string_view>

#include "json/record.hpp"
#include "json/value.hpp"

namespace sorvel::model {

struct HistoryRecord {
  std::string project_id;
  std::string reason;
  std::string created_at;
  bool operator==(const HistoryRecord&) const = default;
};
SORVEL_JSON_RECORD(HistoryRecord);

Result<HistoryRecord> read_history_record(std::string_view text);
Result<HistoryRecord> read_history_record(const json::Value& value);
inline Result<HistoryRecord> read_history_record(const char* text) {
  return read_history_record(std::string_view(text));
}

}  // namespace sorvel::model
