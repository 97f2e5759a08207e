#include "src/commands/editions/release_arguments.hpp"

#include "json/record.hpp"
#include "json/text.hpp"

namespace sorvel::commands {
namespace {

// A key the front end's text named twice counts once, with its last value, as on every value road.
template <class T>
Result<T> read_release_record(const json::Value& value) {
  return json::read_value<T>(value);
}

}  // namespace

// The records' own tables read them, so the arguments follow the files' rules but for the keys
// met twice.
Result<model::EditionLedger> read_edition_ledger_from_value(const json::Value& value) {
  return read_release_record<model::EditionLedger>(value);
}
Result<model::EditionRecord> read_edition_record_from_value(const json::Value& value) {
  return read_release_record<model::EditionRecord>(value);
}
Result<model::SectionFingerprint> read_section_fingerprint_from_value(const json::Value& value) {
  return read_release_record<model::SectionFingerprint>(value);
}
Result<model::DerivedEditionRecord> read_derived_edition_record_from_value(const json::Value& value) {
  return read_release_record<model::DerivedEditionRecord>(value);
}
Result<model::EditionRecordInput> read_edition_entry_argument(const json::Value& value) {
  if (value.is_object()) return model::read_edition_record_input_from_value(value);
  if (value.is_array()) return model::visit_edition_record_input(value);
  return make_error(json::invalid_type_message(value, "struct EditionRecordInput"));
}

}  // namespace sorvel::commands
