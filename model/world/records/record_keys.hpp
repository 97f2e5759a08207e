// The key identifiers of World records that other code relies on: each gives the number
// of a key's member in its record (the record's member order) or the readers' unknown-field
// error, comparing byte for byte. Every reader of these records finds its keys through them.
#pragma once

#include <cstddef>
#include <string_view>

#include "json/result.hpp"

namespace sorvel::model {

// `SnapshotFile`: owner 0, path 1, sha256 2, bytes 3.
Result<std::size_t> snapshot_file_field_from_key(std::string_view key);
// `BranchSnapshot`: version 0, identity 1, … branchWorldId 7, … directories 12.
Result<std::size_t> branch_snapshot_field_from_key(std::string_view key);

// `WorldEntity`: id 0, kind 1, name 2, … bornDay 18, diedDay 19; any other key names no field
// (json::kNoField) and is skipped.
Result<std::size_t> world_entity_field_from_key(std::string_view key);
// `WorldRelation`: id 0, from 1, to 2, kind 3, label 4, inverseLabel 5; any other key is skipped.
Result<std::size_t> world_relation_field_from_key(std::string_view key);
// `WorldEvent`: firstVisibleIn 0, id 1, title 2, day 3, … note 7; any other key is skipped.
Result<std::size_t> world_event_field_from_key(std::string_view key);

// `WorldProperty`: id 0, label 1, type 2, prompt 3, defaultValue 4, options 5, entityKind 6,
// archived 7; any other key is skipped.
Result<std::size_t> world_property_field_from_key(std::string_view key);

// These three give a field's position counted from 1 (its place in the positional form), not
// its member number; any other key names no field (json::kNoField) and is skipped.
// `KnowledgePassage`: bookId 1, sectionId 2, nodeId 3, quote 4, selection 5.
Result<std::size_t> knowledge_passage_field_from_key(std::string_view key);
// `CanonProposition`: id 1, subjectId 2, statement 3, truth 4, basis 5, evidence 6.
Result<std::size_t> canon_proposition_field_from_key(std::string_view key);
// `ChangeReviewDraft`: id 1, worldId 2, bookId 3, … findings 9, commonFindings 10, dismissals 11.
Result<std::size_t> change_review_draft_field_from_key(std::string_view key);
// These two give a field's member number: `ReviewFinding`: id 0, classification 1, outcome 2,
// title 3, detail 4, evidence 5; any other key answers 6 and is skipped. `ChangeReviewRecord`: id 0,
// worldId 1, bookId 2, … dismissals 10, revertedAt 11; any other key answers 12 and is skipped.
std::size_t review_finding_field_from_key(std::string_view key);
std::size_t change_review_record_field_from_key(std::string_view key);

// The member number the readers take for a key, from a lookup that counts positions from 1.
template <Result<std::size_t> (*Position)(std::string_view)>
Result<std::size_t> field_number_from_position(std::string_view key) {
  auto position = Position(key);
  if (!position) return position;
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);  // json::kNoField
  return position.value() == kNone ? kNone : position.value() - 1;
}

namespace world_reader {
// `Selection`: entryIds 0, mediaReferences 1, … includeCanvasDrawings 7, cards 8, mapPresentation 9.
Result<std::size_t> selection_field_from_key(std::string_view key);
}  // namespace world_reader

}  // namespace sorvel::model
