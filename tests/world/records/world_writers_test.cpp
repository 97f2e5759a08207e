// The written forms of the World's records: keys in their written order in text, in byte order
// in the value form, and what is left out, written as null or kept when empty.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "json/text.hpp"
#include "model/world/knowledge/knowledge.hpp"
#include "model/world/world_document.hpp"

namespace sorvel::model {
namespace {

// JSON has no form for an infinite number; the cases below expect null in its place.
constexpr double kInf = std::numeric_limits<double>::infinity();

// T must be default constructible, since a failed read marks the test as failed and returns an
// empty T so that the remaining cases still run.
template <class T>
T read(std::string_view text) {
  auto r = json::read_text<T>(text);
  EXPECT_TRUE(r.ok()) << text << ": " << (r ? "" : r.error());
  return r ? std::move(r).value() : T{};
}

// Joins the member names with commas in the order the value form iterates them, so one string
// comparison tests both which keys are present and their order. Values are not looked at.
template <class T>
std::string keys_of_value_form(const T& record) {
  std::string out;
  const json::Value value = json::to_value(record);
  for (const auto& [key, member] : value.as_object()) out += (out.empty() ? "" : ",") + key;
  return out;
}

TEST(WorldWriters, EntriesEventsSystemsLinksWikiAndBible) {
  // The entry is made the same way as the unpinned case, so the two expected texts differ in the
  // pinned key alone: left out by default, written when true.
  WorldEntity pinned = new_world_entity("e", "person", "Ada");
  pinned.pinned = true;
  // Emptiness is treated key by key. Empty entities of an event, rules of a system and a block's
  // title are left out, while a template's fields, a link's rules and a page's blocks stay as [],
  // and a relation keeps its empty label. Day 0 is a real day and is written. A max of 10 is
  // floating point and becomes 10.0.
  const struct {
    const char* name;
    std::string written;
    std::string expected;
  } cases[] = {
      {"a new entry", json::write_compact(new_world_entity("e", "person", "Ada")),
       R"({"id":"e","kind":"person","name":"Ada"})"},
      {"a pinned entry", json::write_compact(pinned),
       R"({"id":"e","kind":"person","name":"Ada","pinned":true})"},
      {"fields in byte order, a birth day",
       json::write_compact(
           read<WorldEntity>(R"({"id":"e","kind":"k","name":"n","fields":{"b":"1","B":"2","a":"3"},)"
                             R"("bornDay":-120})")),
       R"({"id":"e","kind":"k","name":"n","fields":{"B":"2","a":"3","b":"1"},"bornDay":-120})"},
      {"a presence with nothing set", json::write_compact(WorldSeriesPresence{}), "{}"},
      {"a relation with an empty label",
       json::write_compact(read<WorldRelation>(R"({"id":"r","from":"a","to":"b","kind":"k","label":""})")),
       R"({"id":"r","from":"a","to":"b","kind":"k","label":""})"},
      {"an event on day 0",
       json::write_compact(read<WorldEvent>(R"({"id":"e","title":"t","day":0,"entities":[]})")),
       R"({"id":"e","title":"t","day":0})"},
      {"an event of three days from book 2",
       json::write_compact(
           read<WorldEvent>(R"({"id":"e","title":"t","day":0,"durationDays":3,"firstVisibleIn":2})")),
       R"({"firstVisibleIn":2,"id":"e","title":"t","day":0,"durationDays":3})"},
      {"a system without rules",
       json::write_compact(read<WorldSystem>(R"({"id":"s","name":"n","rules":[]})")),
       R"({"id":"s","name":"n"})"},
      {"a limit of 10", json::write_compact(SystemLimit{"m", 10}), R"({"metric":"m","max":10.0})"},
      {"a limit past every number", json::write_compact(SystemLimit{"m", kInf}),
       R"({"metric":"m","max":null})"},
      {"a template without fields", json::write_compact(WorldPropertyTemplate{"t", "k", "n", {}}),
       R"({"id":"t","kind":"k","name":"n","fields":[]})"},
      {"links without rules", json::write_compact(WorldLinkPreferences{"b", WorldLinkMode::off, {}}),
       R"({"bookId":"b","mode":"off","rules":[]})"},
      {"a page without an entry or blocks", json::write_compact(WikiPageLayout{}),
       R"({"entryId":null,"blocks":[]})"},
      {"a block with an empty title",
       json::write_compact(read<WikiPageBlock>(R"({"id":"b","kind":"text","title":""})")),
       R"({"id":"b","kind":"text"})"},
      {"an empty bible", json::write_compact(SeriesBible{}), "{}"},
      {"an author's section",
       json::write_compact(read<SeriesBibleSection>(R"({"id":"s","title":"t","body":"b"})")),
       R"({"id":"s","title":"t","body":"b"})"},
      {"a generated section without a body",
       json::write_compact(
           read<SeriesBibleSection>(R"({"id":"s","title":"t","origin":"generated","sourceIds":["x"]})")),
       R"({"id":"s","title":"t","origin":"generated","sourceIds":["x"]})"},
      {"a span without an item", json::write_compact(ReferenceSpan{"runs", std::nullopt, 1, 2}),
       R"({"field":"runs","start":1,"end":2})"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.written, c.expected) << c.name;
  // Eight members are set, so none is left out as empty. firstVisibleIn, first in the text form,
  // now falls between entities and id.
  EXPECT_EQ(
      keys_of_value_form(read<WorldEvent>(R"({"id":"e","title":"t","day":4,"durationDays":1,"track":"x",)"
                                          R"("entities":["a"],"note":"n","firstVisibleIn":1})")),
      "day,durationDays,entities,firstVisibleIn,id,note,title,track");
  // An empty list stays on one line as [] even in the indented form.
  EXPECT_EQ(json::write_pretty(WorldLinkPreferences{"b", WorldLinkMode::off, {}}),
            "{\n  \"bookId\": \"b\",\n  \"mode\": \"off\",\n  \"rules\": []\n}");
}

TEST(WorldWriters, KnowledgeAndChangeReviews) {
  const KnowledgeRecord record = read<KnowledgeRecord>(
      R"({"id":"k","kind":"belief","characterId":"c","propositionId":"p","action":"learn","truth":"false",)"
      R"("basis":{"kind":"order","bookId":"b","sectionId":"s"},"evidence":{}})");
  // Clearing the two optionals on a copy leaves the full record for the key-order checks at the
  // end. An absent owner or truth drops its key instead of giving null.
  KnowledgeRecord bare = record;
  bare.character_id.reset();
  bare.truth.reset();
  // The change names entityId before kind and has no value, and the dismissals are unsorted.
  // Written back, kind comes first, value is null, the x of 1 becomes 1.0 and the capital B
  // precedes a and b.
  ChangeReviewDraft draft = read<ChangeReviewDraft>(
      R"({"id":"d","worldId":"w","savedAt":"t","change":{"entityId":"e","kind":"birth"},"before":null,)"
      R"("after":{"x":1,"y":2.5},"targetLabel":"l","findings":[],"dismissals":{"b":"1","B":"2","a":"3"}})");
  // emplace makes the list present but empty, a different state from absent: absent leaves the key
  // out of the draft, while the empty list is written as [].
  ChangeReviewDraft with_empty = draft;
  with_empty.common_findings.emplace();
  ChangeReviewRecord reverted = read<ChangeReviewRecord>(
      R"({"id":"r","worldId":"w","acceptedAt":"t","change":{"kind":"rule","systemId":"s","ruleId":"x","value":2},)"
      R"("before":3,"after":null,"targetLabel":"l","findings":[],"dismissals":{},"revertedAt":"v"})");
  // Without revertedAt the record ends at dismissals. The case below compares its last 16
  // characters: 12 for the quoted key, 1 for the colon, 2 for the empty object and 1 for the
  // record's closing brace.
  ChangeReviewRecord kept = reverted;
  kept.reverted_at.reset();
  // Null stands where a key must stay but has no number to show: a birth change without a value, a
  // rule value or a point's x at infinity. In the changes and bases written here kind comes first,
  // whichever alternative is held.
  const struct {
    const char* name;
    std::string written;
    std::string expected;
  } cases[] = {
      {"evidence with neither note nor passage", json::write_compact(KnowledgeEvidence{}), "{}"},
      {"knowledge without decisions", json::write_compact(WorldKnowledge{}),
       R"({"propositions":[],"records":[]})"},
      {"a record without owner or truth", json::write_compact(bare),
       R"({"id":"k","kind":"belief","propositionId":"p","action":"learn",)"
       R"("basis":{"kind":"order","bookId":"b","sectionId":"s"},"evidence":{}})"},
      {"the truth false as a string", json::write_compact(record.truth), R"("false")"},
      {"a birth change without a value", json::write_compact(draft.change),
       R"({"kind":"birth","entityId":"e","value":null})"},
      {"a rule change past every number",
       json::write_compact(ReviewFactChange(review_fact_change::Rule{"s", "r", kInf})),
       R"({"kind":"rule","systemId":"s","ruleId":"r","value":null})"},
      {"a day basis of -3", json::write_compact(KnowledgeBasis(knowledge_basis::Day{-3})),
       R"({"kind":"day","day":-3})"},
      {"a point", json::write_compact(ReviewPoint{1, 2.5}), R"({"x":1.0,"y":2.5})"},
      {"a point at infinity", json::write_compact(ReviewPoint{kInf, 0}), R"({"x":null,"y":0.0})"},
      {"a value without a number", json::write_compact(ReviewFactValue(std::optional<double>{})), "null"},
      {"a draft without common findings, dismissals in byte order", json::write_compact(draft),
       R"({"id":"d","worldId":"w","savedAt":"t","change":{"kind":"birth","entityId":"e","value":null},)"
       R"("before":null,"after":{"x":1.0,"y":2.5},"targetLabel":"l","findings":[],"dismissals":{"B":"2","a":"3","b":"1"}})"},
      {"a draft with empty common findings", json::write_compact(with_empty.common_findings), "[]"},
      {"an accepted review ends with revertedAt", json::write_compact(reverted),
       R"({"id":"r","worldId":"w","acceptedAt":"t","change":{"kind":"rule","systemId":"s","ruleId":"x","value":2.0},)"
       R"("before":3.0,"after":null,"targetLabel":"l","findings":[],"dismissals":{},"revertedAt":"v"})"},
      {"an accepted review ends with dismissals",
       json::write_compact(kept).substr(json::write_compact(kept).size() - 16), R"("dismissals":{}})"},
      {"a decision without a finding",
       json::write_compact(WorldAssistanceDecision{"a", "w", "series", "s", "f", "r", "d", {}}),
       R"({"id":"a","worldId":"w","scope":"series","scopeId":"s","findingId":"f","reason":"r","decision":"d"})"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.written, c.expected) << c.name;
  // The value form sorts by bytes, so kind, second in the text of a record, moves to sixth place.
  EXPECT_EQ(keys_of_value_form(record), "action,basis,characterId,evidence,id,kind,propositionId,truth");
  EXPECT_EQ(keys_of_value_form(record.basis), "bookId,kind,sectionId");
  EXPECT_EQ(keys_of_value_form(read<ReviewEvidence>(R"({"kind":"k","id":"i","label":"l","text":"t"})")),
            "id,kind,label,text");
  // One decision is enough to bring the decisions key in, after records; with an empty list the
  // key is absent, as the earlier case shows.
  WorldKnowledge one_decision;
  one_decision.decisions.push_back({"d", "f", "r"});
  EXPECT_EQ(json::write_pretty(one_decision),
            "{\n  \"propositions\": [],\n  \"records\": [],\n  \"decisions\": [\n"
            "    {\n      \"id\": \"d\",\n      \"findingId\": \"f\",\n"
            "      \"reason\": \"r\"\n    }\n  ]\n}");
}

TEST(WorldWriters, TheWorldDocument) {
  // new_world takes one time and uses it for both createdAt and updatedAt. The parts it leaves
  // empty give no key in the text.
  const World empty = new_world("i", "n", "t");
  EXPECT_EQ(world_to_pretty_json(empty),
            "{\n  \"schemaVersion\": 37,\n  \"id\": \"i\",\n  \"name\": \"n\",\n"
            "  \"createdAt\": \"t\",\n  \"updatedAt\": \"t\"\n}");
  EXPECT_EQ(keys_of_value_form(empty), "createdAt,id,name,schemaVersion,updatedAt");
  EXPECT_EQ(json::write_compact(new_world("i", "n", "")),
            R"({"schemaVersion":37,"id":"i","name":"n","createdAt":"","updatedAt":""})");
  World w = new_world("i", "n", "t");
  // The writer puts out the version the World holds; it does not raise 12 to the 37 that new_world
  // sets.
  w.schema_version = 12;
  // Layout keys go in as b then a and come out as a then b. Each position is written as an array
  // of two numbers, with NaN as null in its place so that the pair keeps its length.
  w.layout["b"] = {1, 2};
  w.layout["a"] = {0.5, std::nan("")};
  w.entities.push_back(new_world_entity("e", "k", "x"));
  std::string compact;
  world_to_json_writer(w, compact);
  EXPECT_EQ(compact,
            R"({"schemaVersion":12,"id":"i","name":"n","createdAt":"t","updatedAt":"t",)"
            R"("entities":[{"id":"e","kind":"k","name":"x"}],"layout":{"a":[0.5,null],"b":[1.0,2.0]}})");
  // With no version the key is dropped and id becomes the first member.
  w.schema_version.reset();
  // rfind with a start of 0 can match only at the front, which makes this a starts-with test.
  EXPECT_EQ(json::write_compact(w).rfind(R"({"id":"i",)", 0), 0u);
}

}  // namespace
}  // namespace sorvel::model
