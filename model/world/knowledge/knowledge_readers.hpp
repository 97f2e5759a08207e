// The readers of a World's knowledge records from parsed values: kept intact, and tracked (the
// keys a record skips reported with their paths). Shapes and kinds only; the knowledge is
// checked whole once read. The knowledge tables read their `basis`, `evidence`, `records` and
// `decisions` through these.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "json/record.hpp"
#include "json/value.hpp"
#include "model/world/knowledge/knowledge.hpp"

namespace sorvel::model {

// The knowledge and its records from a parsed value kept intact: an object by key, an array by
// position; another kind expects the record ("struct WorldKnowledge" and so on).
Result<WorldKnowledge> deserialize_world_knowledge_value(const json::Value& value);
Result<CanonProposition> deserialize_canon_proposition_value(const json::Value& value);
Result<KnowledgePassage> deserialize_knowledge_passage_value(const json::Value& value);
// The same in the reading that reports skipped keys: each key the passage or its selection skips
// goes to `unknown_keys` under its path.
Result<KnowledgePassage> deserialize_knowledge_passage_value_2(const json::Value& value,
                                                               json::UnknownKeySink& unknown_keys);
Result<KnowledgeSelection> deserialize_knowledge_selection_value(const json::Value& value);
Result<KnowledgeDecision> deserialize_knowledge_decision_value(const json::Value& value);
Result<KnowledgeRecord> deserialize_knowledge_record_value(const json::Value& value);
// The same records from a parsed object, by key; the entries above send an object here.
Result<WorldKnowledge> read_world_knowledge_from_value(const json::Value& object);
Result<KnowledgeRecord> read_knowledge_record_from_value(const json::Value& object);
Result<KnowledgePassage> read_knowledge_passage_from_value(const json::Value& object);
Result<KnowledgeSelection> read_knowledge_selection_from_value(const json::Value& object);
// The knowledge's `records`: an array (else "a sequence"), each element through its entry.
Result<std::vector<KnowledgeRecord>> read_knowledge_record_list(const json::Value& array);

// A change review and a shared assistance decision: an object by key (the readers below), an
// array by position, anything else the record's wrong type.
Result<ChangeReviewRecord> deserialize_change_review_record_value(const json::Value& value);
Result<WorldAssistanceDecision> deserialize_world_assistance_decision_value(const json::Value& value);
Result<ChangeReviewRecord> read_change_review_record_from_value(const json::Value& object);
Result<WorldAssistanceDecision> read_world_assistance_decision_from_value(const json::Value& object);

// The position of a `KnowledgeRecord` key's field in declared order, counted from 1 (id 1 …
// evidence 8); json::kNoField for any other key (skipped).
Result<std::size_t> knowledge_record_field_from_key(std::string_view key);

// A knowledge record, tracked: by key, by position, or either (another kind expects "struct
// KnowledgeRecord").
Result<KnowledgeRecord> read_knowledge_record_from_object_tracked(const json::Value& object,
                                                                  json::UnknownKeySink& unknown_keys);
Result<KnowledgeRecord> read_knowledge_record_from_array_tracked(const json::Value& array,
                                                                 json::UnknownKeySink& unknown_keys);
Result<KnowledgeRecord> deserialize_knowledge_record_value(const json::Value& value,
                                                           json::UnknownKeySink& unknown_keys);

// A basis: the tag `kind` and its payload, from an object or an array; intact and tracked.
Result<KnowledgeBasis> read_knowledge_basis_value_2(const json::Value& value);
Result<KnowledgeBasis> read_knowledge_basis_map(const json::Value& value, json::UnknownKeySink& unknown_keys);

// Evidence: intact from an array (0 to 2 elements), intact from either form, tracked from either.
Result<KnowledgeEvidence> read_knowledge_evidence_from_array(const json::Value& array);
Result<KnowledgeEvidence> read_knowledge_evidence_value(const json::Value& value);
Result<KnowledgeEvidence> deserialize_knowledge_evidence_value(const json::Value& value,
                                                               json::UnknownKeySink& unknown_keys);

// The whole knowledge, tracked: by position, or either form.
Result<WorldKnowledge> read_world_knowledge_from_array_tracked(const json::Value& array,
                                                               json::UnknownKeySink& unknown_keys);
Result<WorldKnowledge> deserialize_world_knowledge_tracked(const json::Value& value,
                                                           json::UnknownKeySink& unknown_keys);

// Decisions: one intact by key, one tracked from either form, and the list both ways.
Result<KnowledgeDecision> read_knowledge_decision_from_value(const json::Value& object);
Result<KnowledgeDecision> deserialize_knowledge_decision_tracked(const json::Value& value,
                                                                 json::UnknownKeySink& unknown_keys);
Result<std::vector<KnowledgeDecision>> read_knowledge_decision_list(const json::Value& array);
Result<std::vector<KnowledgeDecision>> read_knowledge_decision_list_tracked(
    const json::Value& array, json::UnknownKeySink& unknown_keys);

// The `records` list in the tracked reading, each element through deserialize_knowledge_record_value.
Result<std::vector<KnowledgeRecord>> read_knowledge_record_list_tracked(const json::Value& array,
                                                                        json::UnknownKeySink& unknown_keys);

}  // namespace sorvel::model
