// Checks of saved review evidence: the findings a change review keeps under `commonFindings`
// (and a shared decision may carry as its `finding`) are stored as the JSON values they were
// saved as, so their shape is tested here, on the values, when they are read.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "json/record.hpp"
#include "json/result.hpp"
#include "json/value.hpp"
#include "model/world/knowledge/knowledge.hpp"

namespace sorvel::model {

inline constexpr std::string_view kSavedEvidenceRefused =
    "Saved review evidence needs unique identities, exact owners and valid sources.";

// Every finding has a non-blank text `id` and `worldId`, no `id` repeats an earlier one (exact
// comparison), and each matches the series-scope decision that would own it. Refused with
// `kSavedEvidenceRefused`.
Result<void> check_saved_review_evidence(const std::vector<json::Value>& findings);

// The saved-evidence reader at the text reader's place (the other sources' readers are in
// knowledge.hpp): errors keep their place in the text.
Result<std::optional<std::vector<json::Value>>> read_saved_review_evidence(json::TextCursor& text);

// Whether a saved finding fits the decision that owns it: its identity and World, non-blank
// `sourceKey`, `title` and `detail`, a known `classification`, the audited book for an "audit"
// scope, `coverage` as a list of texts, and valid `inputs` (when present) and `evidence`. The
// shared decisions and the saved review evidence both test their findings through it.
bool finding_matches_decision(const json::Value& finding, const WorldAssistanceDecision& decision);

// Whether every evidence item of a finding names the World `world_id`, has text `label` and
// `quote`, a `storedValue` that is JSON text, a `firstVisibleIn` (when present) from 1 to
// 2^53 - 1, and a `target` whose kind has its identifying keys and passes that kind's own test.
bool check_evidence_facts(const std::vector<json::Value>& facts, std::string_view world_id);

// Whether every calculation input has a known text `label`, a text `value` and, when present, a
// boolean `assumed`.
bool check_evidence_inputs(const std::vector<json::Value>& inputs);

// Whether an entry source that names a custom field gives the field's name: a `fieldName`
// string that is not blank.
bool names_entity_field(const json::Value& target);

}  // namespace sorvel::model
