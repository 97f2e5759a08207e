/*
 * Turns parsed JSON values into knowledge records, decisions, evidence, passages, selections and
 * whole knowledge, and into change reviews and assistance decisions. The work of filling a record
 * is left to `j::read_value`; the functions around it settle which JSON shapes are let through and
 * which expected type a refusal names. Readers that take an `UnknownKeySink` do the same reading
 * with the sink set in the options, so skipped keys can be reported. Lists are read element by
 * element through the single-record readers. Blank texts and repeated ids in a knowledge are not
 * judged here but afterwards, by `check_world_knowledge`.
 */
#include "model/world/knowledge/knowledge_readers.hpp"

#include <string>
#include <utility>

#include "json/error_texts.hpp"
#include "json/field_identifiers.hpp"
#include "json/text.hpp"
#include "model/world/records/element_keys.hpp"
#include "model/world/records/record_keys.hpp"

namespace sorvel::model {
namespace j = sorvel::json;

namespace {

// Gives a `Result<void>` so that one helper serves every record type: the caller moves the error
// out with `take_error` and returns it as a failure of its own result type.
Result<void> wrong_kind(const j::Value& value, std::string_view expected) {
  return make_error(j::invalid_type(j::describe_value(value), expected));
}

// The options hold only a pointer to the caller's sink, which therefore has to live until the read
// returns.
template <class T>
Result<T> tracked(const j::Value& value, j::UnknownKeySink& unknown_keys) {
  j::ReadOptions options;
  options.unknown_keys = &unknown_keys;
  return j::read_value<T>(value, options);
}

}  // namespace

// The result is one above the number found in the record's table, so 3 there comes back as 4 and
// must not be used as a table index as it stands. A key the table does not find is no error here
// but gives `kNoField`.
Result<std::size_t> knowledge_record_field_from_key(std::string_view key) {
  auto field = j::field_number_of_key(sorvel_json_record_info_KnowledgeRecord, key);
  return field ? Result<std::size_t>(field.value() + 1) : Result<std::size_t>(j::kNoField);
}
// Wanted for the call in its initializer, which hands the key lookup above to the record's table
// when the program's static objects are set up. The bool itself is not read, hence the attribute.
[[maybe_unused]] const bool kKnowledgeRecordKeys = j::identify_fields_by(
    sorvel_json_record_info_KnowledgeRecord, field_number_from_position<&knowledge_record_field_from_key>);

// The shape is tested first because the read below it would take an array as well; without the
// test this reader would accept a positional record.
Result<KnowledgeRecord> read_knowledge_record_from_object_tracked(const j::Value& object,
                                                                  j::UnknownKeySink& unknown_keys) {
  if (!object.is_object()) return std::move(wrong_kind(object, "struct KnowledgeRecord")).take_error();
  return tracked<KnowledgeRecord>(object, unknown_keys);
}
// The counterpart for positional records: an object is refused here, although the same read
// accepts one.
Result<KnowledgeRecord> read_knowledge_record_from_array_tracked(const j::Value& array,
                                                                 j::UnknownKeySink& unknown_keys) {
  if (!array.is_array()) return std::move(wrong_kind(array, "struct KnowledgeRecord")).take_error();
  return tracked<KnowledgeRecord>(array, unknown_keys);
}
// Text, numbers, booleans and null match neither branch and get the error that names the struct.
// The list reader at the end passes this function by name, and the type of the parameter it is
// passed to picks this overload over the one without a sink.
Result<KnowledgeRecord> deserialize_knowledge_record_value(const j::Value& value,
                                                           j::UnknownKeySink& unknown_keys) {
  if (value.is_array()) return read_knowledge_record_from_array_tracked(value, unknown_keys);
  if (value.is_object()) return read_knowledge_record_from_object_tracked(value, unknown_keys);
  return std::move(wrong_kind(value, "struct KnowledgeRecord")).take_error();
}

// Both branches end in the same `read_value`, so a value that is neither object nor array gets its
// error from there and not from `wrong_kind`.
Result<KnowledgeRecord> deserialize_knowledge_record_value(const j::Value& value) {
  if (value.is_object()) return read_knowledge_record_from_value(value);
  return j::read_value<KnowledgeRecord>(value);
}
Result<KnowledgeRecord> read_knowledge_record_from_value(const j::Value& object) {
  return j::read_value<KnowledgeRecord>(object);
}
// Stops at the first element that fails: if the third of five is bad, the two already read are
// dropped and the third's error is returned as it is. An empty array gives an empty list.
Result<std::vector<KnowledgeRecord>> read_knowledge_record_list(const j::Value& array) {
  if (!array.is_array()) return std::move(wrong_kind(array, "a sequence")).take_error();
  std::vector<KnowledgeRecord> out;
  for (const j::Value& element : array.as_array()) {
    Result<KnowledgeRecord> one = deserialize_knowledge_record_value(element);
    if (!one) return std::move(one).take_error();
    out.push_back(std::move(one).value());
  }
  return out;
}

// Refuses a value of the wrong shape itself, before `read_value` is reached.
Result<ChangeReviewRecord> deserialize_change_review_record_value(const j::Value& value) {
  if (value.is_object()) return read_change_review_record_from_value(value);
  if (value.is_array()) return j::read_value<ChangeReviewRecord>(value);
  return std::move(wrong_kind(value, "struct ChangeReviewRecord")).take_error();
}
// Unlike the change review reader above, it has no shape test, so a value of another shape is
// refused inside `read_value`.
Result<WorldAssistanceDecision> deserialize_world_assistance_decision_value(const j::Value& value) {
  if (value.is_object()) return read_world_assistance_decision_from_value(value);
  return j::read_value<WorldAssistanceDecision>(value);
}
Result<ChangeReviewRecord> read_change_review_record_from_value(const j::Value& object) {
  return j::read_value<ChangeReviewRecord>(object);
}
Result<WorldAssistanceDecision> read_world_assistance_decision_from_value(const j::Value& object) {
  return j::read_value<WorldAssistanceDecision>(object);
}

Result<KnowledgeBasis> read_knowledge_basis_value_2(const j::Value& value) {
  return j::read_value<KnowledgeBasis>(value);
}
// Any shape of value is passed on, not just an object; what a basis may look like is decided by
// the read of the tagged type.
Result<KnowledgeBasis> read_knowledge_basis_map(const j::Value& value, j::UnknownKeySink& unknown_keys) {
  return tracked<KnowledgeBasis>(value, unknown_keys);
}

Result<KnowledgeEvidence> read_knowledge_evidence_from_array(const j::Value& array) {
  if (!array.is_array()) return std::move(wrong_kind(array, "struct KnowledgeEvidence")).take_error();
  return j::read_value<KnowledgeEvidence>(array);
}
// The array branch leads to a reader that tests the shape again, because that one can also be
// called directly.
Result<KnowledgeEvidence> read_knowledge_evidence_value(const j::Value& value) {
  if (value.is_array()) return read_knowledge_evidence_from_array(value);
  if (!value.is_object()) return std::move(wrong_kind(value, "struct KnowledgeEvidence")).take_error();
  return j::read_value<KnowledgeEvidence>(value);
}
// Objects and arrays share one call here, since the tracked read handles both.
Result<KnowledgeEvidence> deserialize_knowledge_evidence_value(const j::Value& value,
                                                               j::UnknownKeySink& unknown_keys) {
  if (!value.is_array() && !value.is_object())
    return std::move(wrong_kind(value, "struct KnowledgeEvidence")).take_error();
  return tracked<KnowledgeEvidence>(value, unknown_keys);
}

Result<WorldKnowledge> read_world_knowledge_from_array_tracked(const j::Value& array,
                                                               j::UnknownKeySink& unknown_keys) {
  if (!array.is_array()) return std::move(wrong_kind(array, "struct WorldKnowledge")).take_error();
  return tracked<WorldKnowledge>(array, unknown_keys);
}
// Serves as the tracked reader in `kKnowledgeInfo` (knowledge_checks.cpp), where it is a template
// argument, so its signature cannot change on its own.
Result<WorldKnowledge> deserialize_world_knowledge_tracked(const j::Value& value,
                                                           j::UnknownKeySink& unknown_keys) {
  if (value.is_array()) return read_world_knowledge_from_array_tracked(value, unknown_keys);
  if (!value.is_object()) return std::move(wrong_kind(value, "struct WorldKnowledge")).take_error();
  return tracked<WorldKnowledge>(value, unknown_keys);
}

// The plain partner of the tracked reader in `kKnowledgeInfo`. The two should accept the same
// shapes, or the same knowledge could be read by one and refused by the other.
Result<WorldKnowledge> deserialize_world_knowledge_value(const j::Value& value) {
  if (value.is_object()) return read_world_knowledge_from_value(value);
  return j::read_value<WorldKnowledge>(value);
}
Result<WorldKnowledge> read_world_knowledge_from_value(const j::Value& object) {
  return j::read_value<WorldKnowledge>(object);
}
Result<CanonProposition> deserialize_canon_proposition_value(const j::Value& value) {
  return j::read_value<CanonProposition>(value);
}
Result<KnowledgePassage> deserialize_knowledge_passage_value(const j::Value& value) {
  if (value.is_object()) return read_knowledge_passage_from_value(value);
  return j::read_value<KnowledgePassage>(value);
}
Result<KnowledgePassage> read_knowledge_passage_from_value(const j::Value& object) {
  return j::read_value<KnowledgePassage>(object);
}
Result<KnowledgePassage> deserialize_knowledge_passage_value_2(const j::Value& value,
                                                               j::UnknownKeySink& unknown_keys) {
  return tracked<KnowledgePassage>(value, unknown_keys);
}
Result<KnowledgeSelection> deserialize_knowledge_selection_value(const j::Value& value) {
  if (value.is_object()) return read_knowledge_selection_from_value(value);
  return j::read_value<KnowledgeSelection>(value);
}
Result<KnowledgeSelection> read_knowledge_selection_from_value(const j::Value& object) {
  return j::read_value<KnowledgeSelection>(object);
}
Result<KnowledgeDecision> deserialize_knowledge_decision_value(const j::Value& value) {
  if (value.is_object()) return read_knowledge_decision_from_value(value);
  if (value.is_array()) return j::read_value<KnowledgeDecision>(value);
  return std::move(wrong_kind(value, "struct KnowledgeDecision")).take_error();
}

// Narrower than the reader above it: called directly with an array it fails, while the reader
// above sends arrays straight to `read_value`.
Result<KnowledgeDecision> read_knowledge_decision_from_value(const j::Value& object) {
  if (!object.is_object()) return std::move(wrong_kind(object, "struct KnowledgeDecision")).take_error();
  return j::read_value<KnowledgeDecision>(object);
}
Result<KnowledgeDecision> deserialize_knowledge_decision_tracked(const j::Value& value,
                                                                 j::UnknownKeySink& unknown_keys) {
  if (!value.is_array() && !value.is_object())
    return std::move(wrong_kind(value, "struct KnowledgeDecision")).take_error();
  return tracked<KnowledgeDecision>(value, unknown_keys);
}
// Keeps the order of the array. Repeated ids are not noticed at this point, as each decision is
// read without regard to the others.
Result<std::vector<KnowledgeDecision>> read_knowledge_decision_list(const j::Value& array) {
  if (!array.is_array()) return std::move(wrong_kind(array, "a sequence")).take_error();
  std::vector<KnowledgeDecision> out;
  for (const j::Value& element : array.as_array()) {
    Result<KnowledgeDecision> one = deserialize_knowledge_decision_value(element);
    if (!one) return std::move(one).take_error();
    out.push_back(std::move(one).value());
  }
  return out;
}
// The loop is left to the shared helper, which is given the tracked reader of one decision so that
// keys skipped inside an element can reach the same sink.
Result<std::vector<KnowledgeDecision>> read_knowledge_decision_list_tracked(const j::Value& array,
                                                                            j::UnknownKeySink& unknown_keys) {
  return read_tracked_elements<KnowledgeDecision>(array, unknown_keys,
                                                  deserialize_knowledge_decision_tracked);
}

Result<std::vector<KnowledgeRecord>> read_knowledge_record_list_tracked(const j::Value& array,
                                                                        j::UnknownKeySink& unknown_keys) {
  return read_tracked_elements<KnowledgeRecord>(array, unknown_keys, deserialize_knowledge_record_value);
}

}  // namespace sorvel::model
