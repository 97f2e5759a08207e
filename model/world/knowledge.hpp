// A World's knowledge (canon propositions, who knows, believes or discloses what, on which
// basis and with which manuscript evidence, and the decisions on knowledge findings), its
// accepted change reviews and its shared decisions on assistance findings. Field order is the
// positional order and the written key order; the tables live in knowledge.cpp. The checks of
// the whole knowledge and of the decision list run after these reads, in their validated
// readers.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "json/record.hpp"
#include "json/value.hpp"
#include "model/review/review.hpp"
#include "model/world/held.hpp"
#include "model/world/world.hpp"

namespace sorvel::model {

// A canon proposition and a change-review finding; their key tables come with the knowledge
// and review families.
SORVEL_WORLD_HELD(CanonProposition);
SORVEL_WORLD_HELD(ReviewFinding);

// What a knowledge item rests on, tagged by `kind`: a day of the calendar, an event, or a
// place in the reading order.
namespace knowledge_basis {
struct Day {
  std::int64_t day = 0;
  bool operator==(const Day&) const = default;
};
SORVEL_JSON_RECORD(Day);
struct Event {
  std::string event_id;
  bool operator==(const Event&) const = default;
};
SORVEL_JSON_RECORD(Event);
struct Order {
  std::string book_id;
  std::string section_id;
  bool operator==(const Order&) const = default;
};
SORVEL_JSON_RECORD(Order);
}  // namespace knowledge_basis

struct KnowledgeBasis : std::variant<knowledge_basis::Day, knowledge_basis::Event, knowledge_basis::Order> {
  using variant::variant;
};
SORVEL_JSON_TAGGED(KnowledgeBasis);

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

// One accepted change review. `commonFindings` keeps the saved review evidence as the JSON
// values it is. Unknown keys skipped.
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

}  // namespace sorvel::model
