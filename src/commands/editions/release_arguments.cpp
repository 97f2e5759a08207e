#include "src/commands/editions/release_arguments.hpp"

#include "json/record.hpp"

namespace sorvel::commands {

// The records' own tables read them, so the arguments follow the files' rules to the letter.
Result<model::EditionLedger> read_edition_ledger_from_value(const json::Value& value) {
  return json::read_value<model::EditionLedger>(value);
}
Result<model::EditionRecord> read_edition_record_from_value(const json::Value& value) {
  return json::read_value<model::EditionRecord>(value);
}
Result<model::SectionFingerprint> read_section_fingerprint_from_value(const json::Value& value) {
  return json::read_value<model::SectionFingerprint>(value);
}
Result<model::DerivedEditionRecord> read_derived_edition_record_from_value(const json::Value& value) {
  return json::read_value<model::DerivedEditionRecord>(value);
}

}  // namespace sorvel::commands
