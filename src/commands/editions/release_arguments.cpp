#include "src/commands/editions/release_arguments.hpp"

#include "json/record.hpp"

namespace sorvel::commands {
namespace {

// The parsed value as these records take it: a key the front end's text named twice counts once,
// with its last value, and is not refused (the value remembers repeats so that other records can
// refuse them as their text readers do).
json::Value without_repeats(const json::Value& value) {
  if (value.is_array()) {
    json::Array out;
    out.reserve(value.as_array().size());
    for (const auto& item : value.as_array()) out.push_back(without_repeats(item));
    return out;
  }
  if (!value.is_object()) return value;
  std::vector<json::Member> members;
  members.reserve(value.as_object().size());
  for (const auto& [key, member] : value.as_object()) members.emplace_back(key, without_repeats(member));
  return json::Object::from_members(std::move(members));
}

template <class T>
Result<T> read_release_record(const json::Value& value) {
  return json::read_value<T>(without_repeats(value));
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
Result<model::EditionRecordInput> read_edition_record_input_from_value(const json::Value& value) {
  return read_release_record<model::EditionRecordInput>(value);
}

}  // namespace sorvel::commands
