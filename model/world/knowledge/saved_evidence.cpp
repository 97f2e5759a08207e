// The shape checks of saved review evidence, on the JSON values the findings are kept as.
#include "model/world/knowledge/saved_evidence.hpp"

#include <algorithm>
#include <array>
#include <set>
#include <string>

#include "json/record.hpp"
#include "json/text.hpp"
#include "model/review/review.hpp"
#include "model/review/span_readers.hpp"
#include "model/story/utf.hpp"

namespace sorvel::model {

namespace {

// 2^53 - 1: up to here a double holds each integer apart from its neighbours, while 2^53 + 1
// already rounds to 2^53.
constexpr std::uint64_t kMaxSafeInteger = 9007199254740991ull;

// The member `key` of `v` when it is a string, else nothing.
const std::string* text_of(const json::Value& v, std::string_view key) {
  // The object test comes before the lookup, so callers may pass a value of any kind. The pointer
  // returned points into `v` and lives no longer than it.
  const json::Value* member = v.is_object() ? v.find(key) : nullptr;
  return member && member->is_string() ? &member->as_string() : nullptr;
}

bool is_filled_text(const json::Value& v, std::string_view key) {
  const std::string* text = text_of(v, key);
  return text && !utf::is_blank(*text);
}

bool is_one_of(std::string_view word, std::initializer_list<std::string_view> words) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

// A JSON integer from 1 to 2^53 - 1.
bool is_book_number(const json::Value& v) {
  // An integer may be held as UInt or Int, so both are tested. The sign is checked before the
  // cast, or -1 would turn into a huge unsigned number; 0 is refused on both roads.
  if (v.kind() == json::Kind::UInt) return v.as_uint() >= 1 && v.as_uint() <= kMaxSafeInteger;
  if (v.kind() == json::Kind::Int)
    return v.as_int() >= 1 && static_cast<std::uint64_t>(v.as_int()) <= kMaxSafeInteger;
  return false;
}

// A kind with fewer than four keys leaves the rest of the array as empty views, which target_fits
// skips. A kind needing a fifth key needs a larger array.
struct TargetKind {
  std::string_view kind;
  std::array<std::string_view, 4> keys;
};

// The identifying keys of each target kind (an empty key ends the list).
constexpr std::array<TargetKind, 15> kTargetKinds = {{
    {"map", {"mapId"}},
    {"pin", {"mapId", "pinId"}},
    {"rule", {"systemId", "ruleId"}},
    {"draft", {"bookId", "sectionId", "nodeId"}},
    {"block", {"bookId", "sectionId", "nodeId"}},
    {"board", {"boardId", "nodeId"}},
    {"event", {"eventId"}},
    {"route", {"mapId", "routeId"}},
    {"entity", {"entityId"}},
    {"mention", {"bookId", "sectionId", "nodeId", "entityId"}},
    {"section", {"bookId", "sectionId"}},
    {"relation", {"relationId"}},
    {"paragraph", {"bookId", "sectionId", "nodeId"}},
    {"annotation", {"recordId"}},
    {"declaration", {"bookId", "sectionId", "systemId"}},
}};

// A mention quotes captured manuscript text: the stored value holds that text and the spans
// that name the entity in it, and the quote is part of the text.
bool mention_fits(const json::Value& fact, const json::Value& target, const json::Value& stored) {
  const std::string* node_kind = text_of(target, "nodeKind");
  const std::string* text = text_of(stored, "text");
  const json::Value* spans = stored.is_object() ? stored.find("spans") : nullptr;
  if (!node_kind || !text || !spans) return false;
  auto read_spans = read_reference_spans_from_value(*spans);
  if (!read_spans) return false;
  const std::string* entity = text_of(target, "entityId");
  if (!entity) return false;
  const ManuscriptReference reference{*entity, std::move(read_spans).value()};
  if (!manuscript_reference_fits_text(reference, *node_kind, *text)) return false;
  const std::string* quote = text_of(fact, "quote");
  // The quote is compared byte for byte: in "Mara waits at dusk" the quote "waits at" is found and
  // "Waits at" is not. Blankness is tested first because find locates an empty quote in any text.
  return quote && !utf::is_blank(*quote) && text->find(*quote) != std::string::npos;
}

// The further rule of a target kind that has one; true for the others.
bool kind_rule_fits(std::string_view kind, const json::Value& fact, const json::Value& target,
                    const json::Value& stored) {
  if (kind == "block") {
    const std::string* node_kind = text_of(target, "nodeKind");
    return node_kind && is_review_block_kind(*node_kind);
  }
  if (kind == "entity") {
    const std::string* field = text_of(target, "field");
    if (!field || !is_one_of(*field, {"name", "body", "field", "summary", "bornDay", "diedDay"}))
      return false;
    // The value "field" stands for a custom field and so needs a non-blank `fieldName` beside it;
    // the other five names are enough alone.
    return *field != "field" || names_entity_field(target);
  }
  if (kind == "mention") return mention_fits(fact, target, stored);
  return true;
}

// The kind (no known kind is shorter than 3 or longer than 11 characters), then its further
// rule, then the keys that identify its target.
bool target_fits(const json::Value& fact, const json::Value& target, const json::Value& stored) {
  const std::string* kind = text_of(target, "kind");
  // The bounds are the lengths of "map" and "declaration". A new table entry outside them would be
  // refused here before the table is searched.
  if (!kind || kind->size() < 3 || kind->size() > 11) return false;
  const auto known = std::find_if(kTargetKinds.begin(), kTargetKinds.end(),
                                  [&](const TargetKind& k) { return k.kind == *kind; });
  // The further rule runs before the keys are tested, so a mention's `entityId` is only known to
  // be text while mention_fits uses it; the loop below refuses a blank one.
  if (known == kTargetKinds.end() || !kind_rule_fits(*kind, fact, target, stored)) return false;
  for (std::string_view key : known->keys) {
    if (!key.empty() && !is_filled_text(target, key)) return false;
  }
  return true;
}

bool fact_is_valid(const json::Value& fact, std::string_view world_id) {
  const std::string* world = text_of(fact, "worldId");
  if (!world || *world != world_id) return false;
  if (!text_of(fact, "label") || !text_of(fact, "quote")) return false;
  const std::string* stored_text = text_of(fact, "storedValue");
  if (!stored_text) return false;
  // `storedValue` is a string that itself holds JSON, so it is parsed a second time. The text
  // "red" with its quotes inside parses as a string, while the bare word red fails and refuses the
  // fact.
  auto stored = json::parse(*stored_text);
  if (!stored) return false;
  // The text checks above have proved that `fact` is an object, which makes the direct lookups
  // from here on valid. An absent `firstVisibleIn` passes; 0 does not.
  if (const json::Value* first = fact.find("firstVisibleIn"); first && !is_book_number(*first)) return false;
  const json::Value* target = fact.find("target");
  return target && target_fits(fact, *target, stored.value());
}

bool input_is_valid(const json::Value& input) {
  const std::string* label = text_of(input, "label");
  if (!label || !is_one_of(*label, {"pace", "dates", "limit", "terrain", "distance", "duration", "declared",
                                    "calibration"})) {
    return false;
  }
  if (!text_of(input, "value")) return false;
  // `input` is known to be an object once its label has been found. A missing `assumed` passes,
  // but the text "true" does not.
  const json::Value* assumed = input.find("assumed");
  return !assumed || assumed->is_bool();
}

// The decision that owns a saved finding: acknowledged, series-wide, for this World and finding.
WorldAssistanceDecision owner_of(const std::string& id, const std::string& world_id) {
  // The id and World are copied from the finding itself, so those two comparisons in
  // finding_matches_decision hold and the shape tests decide. The "series" scope skips its book
  // test, and it does not read the "validation" fillers.
  WorldAssistanceDecision owner;
  owner.id = "validation";
  owner.world_id = world_id;
  owner.scope = "series";
  owner.scope_id = "validation";
  owner.finding_id = id;
  owner.reason = "validation";
  owner.decision = "acknowledged";
  return owner;
}

}  // namespace

bool names_entity_field(const json::Value& target) { return is_filled_text(target, "fieldName"); }

bool check_evidence_inputs(const std::vector<json::Value>& inputs) {
  // An empty list passes, as it does for the facts below.
  return std::all_of(inputs.begin(), inputs.end(), input_is_valid);
}

bool check_evidence_facts(const std::vector<json::Value>& facts, std::string_view world_id) {
  return std::all_of(facts.begin(), facts.end(),
                     [&](const json::Value& fact) { return fact_is_valid(fact, world_id); });
}

bool finding_matches_decision(const json::Value& finding, const WorldAssistanceDecision& decision) {
  const std::string* id = text_of(finding, "id");
  if (!id || *id != decision.finding_id) return false;
  const std::string* world = text_of(finding, "worldId");
  if (!world || *world != decision.world_id) return false;
  if (!is_filled_text(finding, "sourceKey") || !is_filled_text(finding, "title") ||
      !is_filled_text(finding, "detail")) {
    return false;
  }
  const std::string* classification = text_of(finding, "classification");
  if (!classification ||
      !is_one_of(*classification, {"coverage", "possible", "reference", "hypothesis", "calculation"})) {
    return false;
  }
  // Only the "audit" scope ties the finding to a book: with `scope_id` "b2", a finding whose
  // `bookId` is "b1" or missing is refused.
  if (decision.scope == "audit") {
    const std::string* book = text_of(finding, "bookId");
    if (!book || *book != decision.scope_id) return false;
  }
  const json::Value& coverage = finding["coverage"];
  // `coverage` must be an array, though an empty one passes; a single element that is not text
  // refuses the finding. `inputs` below differs in that the key may be left out.
  if (!coverage.is_array() || !std::all_of(coverage.as_array().begin(), coverage.as_array().end(),
                                           [](const json::Value& v) { return v.is_string(); })) {
    return false;
  }
  if (const json::Value* inputs = finding.find("inputs")) {
    if (!inputs->is_array() || !check_evidence_inputs(inputs->as_array())) return false;
  }
  const json::Value& evidence = finding["evidence"];
  // The World was matched above, so each fact is held to the same World as the finding that
  // carries it.
  return evidence.is_array() && check_evidence_facts(evidence.as_array(), decision.world_id);
}

Result<void> check_saved_review_evidence(const std::vector<json::Value>& findings) {
  // The views point into the strings of `findings`, which outlives the set and is not changed
  // here, so no id is copied.
  std::set<std::string_view> ids;
  for (const json::Value& finding : findings) {
    // Stands in for a missing or non-text member, so that the blank test below refuses it in the
    // same way as an empty one.
    static const std::string kNone;
    const std::string* id = text_of(finding, "id");
    const std::string* world = text_of(finding, "worldId");
    const std::string& id_text = id ? *id : kNone;
    const std::string& world_text = world ? *world : kNone;
    // The order matters: blank texts are turned away before the insert, and the insert reports a
    // repeat before the costlier shape tests. Ids "f1", "f2", "f1" are refused at the third
    // finding, while "f1" and "F1" count as different.
    if (utf::is_blank(id_text) || utf::is_blank(world_text) || !ids.insert(id_text).second ||
        !finding_matches_decision(finding, owner_of(id_text, world_text))) {
      return make_error(std::string(kSavedEvidenceRefused));
    }
  }
  return {};
}

}  // namespace sorvel::model
