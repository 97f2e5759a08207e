// The field table of the recovery copy's record.
#include "model/feature/library/cloud_records.hpp"

namespace sorvel::model {
namespace j = sorvel::json;

// No row is marked defaulted, so a new row added the same way would make copies recorded without
// that key unreadable.
SORVEL_JSON_RECORD_TABLE(HistoryRecord, "HistoryRecord", j::RecordOptions{},
                         j::field<&HistoryRecord::project_id>("project_id"),
                         j::field<&HistoryRecord::reason>("reason"),
                         j::field<&HistoryRecord::created_at>("created_at"));

Result<HistoryRecord> read_history_record(std::string_view text) { return j::read_text<HistoryRecord>(text); }

// For a caller that already holds the parsed value; both overloads go through the table above.
Result<HistoryRecord> read_history_record(const j::Value& value) {
  return j::read_value<HistoryRecord>(value);
}

}  // namespace sorvel::model
