// The checks of a World's knowledge once it has been read: identities, propositions, records and
// decisions, each group with its own sentence. The records are read first (knowledge.hpp); the
// World reads its `knowledge` through `read_world_knowledge_d`, which runs both.
#pragma once

#include <optional>
#include <string_view>

#include "json/record.hpp"
#include "json/result.hpp"
#include "json/value.hpp"
#include "model/world/knowledge/knowledge.hpp"

namespace sorvel::model {

inline constexpr std::string_view kKnowledgeIdsRefused = "Knowledge records need unique nonempty IDs.";
inline constexpr std::string_view kPropositionRefused =
    "A canon proposition needs a subject, statement, basis and source passage or author note.";
inline constexpr std::string_view kKnowledgeRecordRefused =
    "A knowledge, belief or disclosure record needs a valid owner, proposition, action, truth, basis "
    "and evidence.";
inline constexpr std::string_view kKnowledgeDecisionRefused =
    "A knowledge review decision needs evidence and a reason.";

// Evidence holds when its passage names its book, section, node and a quote that, with a
// selection, stands at `quoteOffset` in the paragraph (UTF-16 code units); without a passage,
// when its note is not blank. A bad passage is not rescued by a note.
bool knowledge_evidence_is_valid(const KnowledgeEvidence& evidence);

// Four passes, stopping at the first failure: identities over all three lists together
// (non-blank, unique, compared as stored), then propositions, records and decisions in order.
Result<void> check_world_knowledge(const WorldKnowledge& knowledge);

// The World's `knowledge`: null gives none; anything else is read as a `WorldKnowledge` (its
// reading error passes on unchanged) and then checked. From JSON text (a, b), from a parsed
// value handed over (c), borrowed (d), and borrowed with the skipped keys reported (e).
Result<std::optional<WorldKnowledge>> read_world_knowledge_a(json::TextCursor& text);
Result<std::optional<WorldKnowledge>> read_world_knowledge_b(json::TextCursor& text);
Result<std::optional<WorldKnowledge>> read_world_knowledge_c(json::Value&& value);
Result<std::optional<WorldKnowledge>> read_world_knowledge_d(const json::Value& value);
Result<std::optional<WorldKnowledge>> read_world_knowledge_e(const json::Value& value,
                                                             json::UnknownKeySink& unknown_keys);

}  // namespace sorvel::model
