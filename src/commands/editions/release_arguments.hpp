// The release records that commands receive as arguments, read from the value the shell parsed:
// the editions ledger (with its records and their section fingerprints) and one derived edition.
// Each is accepted as an object or in its positional form; a repeated key of the front end's text
// counts once, with its last value, and entries are met in ascending key order.
#pragma once

#include "json/result.hpp"
#include "json/value.hpp"
#include "model/book/derived_editions.hpp"
#include "model/feature/writing/writing_workflow.hpp"
#include "model/style/feature_records.hpp"

namespace sorvel::commands {

Result<model::EditionLedger> read_edition_ledger_from_value(const json::Value& value);
Result<model::EditionRecord> read_edition_record_from_value(const json::Value& value);
Result<model::SectionFingerprint> read_section_fingerprint_from_value(const json::Value& value);
Result<model::DerivedEditionRecord> read_derived_edition_record_from_value(const json::Value& value);
// The `entry` of `editions_record`: an object by the record's keyed reader, an array by its
// positional one; any other value is the wrong type.
Result<model::EditionRecordInput> read_edition_entry_argument(const json::Value& value);

}  // namespace sorvel::commands
