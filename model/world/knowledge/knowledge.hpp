// A World's knowledge (canon propositions, who knows, believes or discloses what, on which
// basis and with which manuscript evidence, and the decisions on knowledge findings), its
// accepted change reviews and its shared decisions on assistance findings. Field order is the
// positional order and the written key order; the tables live in knowledge.cpp. The checks of
// the whole knowledge and of the decision list run after these reads, in their validated
// readers (knowledge_checks.hpp, assistance_decisions.hpp).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "json/record.hpp"
#include "json/value.hpp"
#include "model/review/review.hpp"
#include "model/world/knowledge/knowledge_basis.hpp"
#include "model/world/world.hpp"

namespace sorvel::model {

// The selection of the quote within its paragraph; the offset counts from the paragraph's start.
struct KnowledgeSelection {
  std::string paragraph_text;
  std::uint64_t quote_offset = 0;
  bool operator==(const KnowledgeSelection&) const = default;
};
SORVEL_JSON_RECORD(KnowledgeSelection);

// A manuscript passage cited as evidence.
struct KnowledgePassage {
  std::string book_id;
  std::string section_id;
  std::string node_id;
  std::string quote;
  std::optional<KnowledgeSelection> selection;
  bool operator==(const KnowledgePassage&) const = default;
};
SORVEL_JSON_RECORD(KnowledgePassage);

struct KnowledgeEvidence {
  std::optional<std::string> note;
  std::optional<KnowledgePassage> passage;
  bool operator==(const KnowledgeEvidence&) const = default;
};
SORVEL_JSON_RECORD(KnowledgeEvidence);

// A statement of the canon about a subject, whether it holds, on what basis and with what
// evidence. Every key required; unknown keys skipped.
struct CanonProposition {
  std::string id;
  std::string subject_id;
  std::string statement;
  KnowledgeTruth truth = KnowledgeTruth::unknown;
  KnowledgeBasis basis;
  KnowledgeEvidence evidence;
  bool operator==(const CanonProposition&) const = default;
};
SORVEL_JSON_RECORD(CanonProposition);

// One knowledge, belief or disclosure of a character.
struct KnowledgeRecord {
  std::string id;
  KnowledgeKind kind = KnowledgeKind::knowledge;
  std::optional<std::string> character_id;
  std::string proposition_id;
  KnowledgeAction action = KnowledgeAction::learn;
  std::optional<KnowledgeTruth> truth;
  KnowledgeBasis basis;
  KnowledgeEvidence evidence;
  bool operator==(const KnowledgeRecord&) const = default;
};
SORVEL_JSON_RECORD(KnowledgeRecord);

struct KnowledgeDecision {
  std::string id;
  std::string finding_id;
  std::string reason;
  bool operator==(const KnowledgeDecision&) const = default;
};
SORVEL_JSON_RECORD(KnowledgeDecision);

struct WorldKnowledge {
  std::vector<CanonProposition> propositions;
  std::vector<KnowledgeRecord> records;
  std::vector<KnowledgeDecision> decisions;
  bool operator==(const WorldKnowledge&) const = default;
};
SORVEL_JSON_RECORD(WorldKnowledge);

// The fact a change review changed, tagged by `kind`: an entity's birth day (none when the day
// is unknown), a pin's place on a map, or a system rule's limit.
namespace review_fact_change {
struct Birth {
  std::string entity_id;
  std::optional<std::int64_t> value;
  bool operator==(const Birth&) const = default;
};
SORVEL_JSON_RECORD(Birth);
struct Pin {
  std::string map_id;
  std::string pin_id;
  ReviewPoint value;
  bool operator==(const Pin&) const = default;
};
SORVEL_JSON_RECORD(Pin);
struct Rule {
  std::string system_id;
  std::string rule_id;
  double value = 0.0;
  bool operator==(const Rule&) const = default;
};
SORVEL_JSON_RECORD(Rule);
}  // namespace review_fact_change

struct ReviewFactChange
    : std::variant<review_fact_change::Birth, review_fact_change::Pin, review_fact_change::Rule> {
  using variant::variant;
};
SORVEL_JSON_TAGGED(ReviewFactChange);

// A fact's value before or after a change: a number (none for null), else a point.
struct ReviewFactValue : std::variant<std::optional<double>, ReviewPoint> {
  using variant::variant;
};
SORVEL_JSON_UNTAGGED(ReviewFactValue);

// One finding of a change review: `classification` and `outcome` are free text. Each element
// of `evidence` is taken whole as a JSON value first (in text, a repeated key keeps its later
// value) and then read and checked as a `ReviewEvidence`. Unknown keys skipped.
struct ReviewFinding {
  std::string id;
  std::string classification;
  std::optional<std::string> outcome;
  std::string title;
  std::string detail;
  std::vector<ReviewEvidence> evidence;
  bool operator==(const ReviewFinding&) const = default;
};
SORVEL_JSON_RECORD(ReviewFinding);

// One accepted change review. `commonFindings` keeps the saved review evidence as the JSON
// values it is, once every element has passed `check_saved_review_evidence`. Unknown keys
// skipped.
struct ChangeReviewRecord {
  std::string id;
  std::string world_id;
  std::optional<std::string> book_id;
  std::string accepted_at;
  ReviewFactChange change;
  ReviewFactValue before;
  ReviewFactValue after;
  std::string target_label;
  std::vector<ReviewFinding> findings;
  std::optional<std::vector<json::Value>> common_findings;
  std::map<std::string, std::string> dismissals;
  std::optional<std::string> reverted_at;
  bool operator==(const ChangeReviewRecord&) const = default;
};
SORVEL_JSON_RECORD(ChangeReviewRecord);

// A review of a proposed change, saved but not accepted: a `ChangeReviewRecord` with `savedAt`
// in place of `acceptedAt` and nothing to revert. Unknown keys skipped.
struct ChangeReviewDraft {
  std::string id;
  std::string world_id;
  std::optional<std::string> book_id;
  std::string saved_at;
  ReviewFactChange change;
  ReviewFactValue before;
  ReviewFactValue after;
  std::string target_label;
  std::vector<ReviewFinding> findings;
  std::optional<std::vector<json::Value>> common_findings;
  std::map<std::string, std::string> dismissals;
  bool operator==(const ChangeReviewDraft&) const = default;
};
SORVEL_JSON_RECORD(ChangeReviewDraft);

// The readers of the tagged and untagged review records on their own, from JSON text (errors
// end with the position) or from a parsed value; the enclosing records read the same way.
Result<ReviewFactChange> read_review_fact_change(std::string_view text);
Result<ReviewFactChange> read_review_fact_change(const json::Value& value);
// The variant number of a knowledge basis's or a fact change's `kind` read from a parsed value,
// which it takes over.
Result<std::size_t> knowledge_basis_kind_from_value(json::Value&& tag);
Result<std::size_t> review_fact_change_kind_from_value(json::Value&& tag);
// The `change` of a review from a parsed value: an object tagged by `kind`, or an array whose
// first element is the tag.
Result<ReviewFactChange> read_review_fact_change_value_2(const json::Value& value);
// One finding of a review from a parsed value: an object by key, an array by position.
Result<ReviewFinding> deserialize_review_finding_value(const json::Value& value);
Result<ReviewFactValue> read_review_fact_value(std::string_view text);
Result<ReviewFactValue> read_review_fact_value(const json::Value& value);
Result<ReviewPoint> read_review_point(std::string_view text);
Result<ReviewPoint> read_review_point(const json::Value& value);
Result<KnowledgeBasis> read_knowledge_basis(std::string_view text);
Result<KnowledgeBasis> read_knowledge_basis(const json::Value& value);
// A literal is JSON text, not a string value.
inline Result<ReviewFactChange> read_review_fact_change(const char* text) {
  return read_review_fact_change(std::string_view(text));
}
inline Result<ReviewFactValue> read_review_fact_value(const char* text) {
  return read_review_fact_value(std::string_view(text));
}
inline Result<ReviewPoint> read_review_point(const char* text) {
  return read_review_point(std::string_view(text));
}
inline Result<KnowledgeBasis> read_knowledge_basis(const char* text) {
  return read_knowledge_basis(std::string_view(text));
}

// The `commonFindings` of a change review: null gives none; an array is kept as its values once
// every element has passed the saved-evidence check ("Saved review evidence needs unique
// identities, exact owners and valid sources."); any other value is the invalid-type error. The
// one reader for every source: a parsed value or JSON text (saved_evidence.hpp has the reader at
// the text reader's place).
Result<std::optional<std::vector<json::Value>>> read_saved_review_evidence(const json::Value& value);
Result<std::optional<std::vector<json::Value>>> read_saved_review_evidence(std::string_view text);
inline Result<std::optional<std::vector<json::Value>>> read_saved_review_evidence(const char* text) {
  return read_saved_review_evidence(std::string_view(text));
}

// A shared decision on an assistance finding; `scope` and `decision` are judged by the
// validated reader of the decision list, and `finding` is kept as the JSON value it is.
struct WorldAssistanceDecision {
  std::string id;
  std::string world_id;
  std::string scope;
  std::string scope_id;
  std::string finding_id;
  std::string reason;
  std::string decision;
  std::optional<json::Value> finding;
  bool operator==(const WorldAssistanceDecision&) const = default;
};
SORVEL_JSON_RECORD(WorldAssistanceDecision);
// The number of a decision key's field: id 0, worldId 1, scope 2, scopeId 3, findingId 4, reason 5,
// decision 6, finding 7; any other key is other key (8) and is skipped with its value.
std::size_t world_assistance_decision_field_from_key(std::string_view key);

}  // namespace sorvel::model
