// Knowledge records with their words and bases, change reviews with their changes and values,
// and shared assistance decisions.
#include "model/world/knowledge.hpp"

#include "tests/records/cases.hpp"
#include "tests/world_records/paths.hpp"

namespace sorvel::model {
namespace {

using testing::value_error;
using testing::value_only_error;
using testing::value_read;

// Checks how knowledge records, change reviews and assistance decisions are read from JSON, and
// with what message they fail. Two builders give a text that is read without error and paste extra
// members in before the closing brace, so their argument has to be empty or begin with a comma.
// Both tests run tables of cases first, then read fuller texts to look at the resulting values and
// pass records through the round-trip helper.
std::string record(const std::string& members) {
  return R"({"id":"k","kind":"belief","propositionId":"p","action":"learn","basis":{"kind":"day","day":4},)"
         R"("evidence":{"note":null})" +
         members + "}";
}

// The change is a rule with value 2, while before and after are the plain numbers 1 and 2.5, which
// the second test reads back from the variant. bookId, commonFindings and revertedAt are left out,
// as they are optional.
std::string review(const std::string& members) {
  return R"({"id":"r","worldId":"w","acceptedAt":"t","change":{"kind":"rule","systemId":"s","ruleId":"r","value":2},)"
         R"("before":1,"after":2.5,"targetLabel":"Mana","findings":[],"dismissals":{})" +
         members + "}";
}

TEST(KnowledgeRecords, FollowTheirKeyTables) {
  // Kind, action and truth are matched against fixed lists of words. The truth values are words
  // too, so a bare JSON true is refused, while null passes as no truth. A basis is picked by its
  // kind; by position the kind comes first, so ["order","b","s"] is an order basis with book b and
  // section s. Evidence must be present but may be an empty object. A quote offset starts at 0 and
  // has to be written as a whole number: 0 passes, 2.0 does not.
  testing::run_cases({
      {"knowledge without decisions", value_error<WorldKnowledge>, R"({"propositions":[],"records":[]})", ""},
      {"knowledge without records", value_error<WorldKnowledge>, R"({"propositions":[]})",
       "missing field `records`"},
      {"null records", value_error<WorldKnowledge>, R"({"records":null})",
       "invalid type: null, expected a sequence"},
      {"proposition as text", value_error<WorldKnowledge>, R"({"propositions":["p"]})",
       "invalid type: string \"p\", expected struct CanonProposition"},
      {"record", value_error<KnowledgeRecord>, record(""), ""},
      {"truth maybe", value_error<KnowledgeRecord>, record(R"(,"truth":"maybe")"),
       "unknown variant `maybe`, expected one of `true`, `false`, `unknown`"},
      {"truth null", value_error<KnowledgeRecord>, record(R"(,"truth":null)"), ""},
      {"truth as a JSON boolean", value_only_error<KnowledgeRecord>, record(R"(,"truth":true)"),
       "invalid type: boolean `true`, expected string or map"},
      {"kind believe", value_error<KnowledgeRecord>, R"({"kind":"believe"})",
       "unknown variant `believe`, expected one of `knowledge`, `belief`, `disclosure`"},
      {"kind object with value 1", value_error<KnowledgeRecord>, R"({"kind":{"belief":1}})",
       "invalid type: integer `1`, expected unit"},
      {"kind empty object", value_only_error<KnowledgeRecord>, R"({"kind":{}})",
       "invalid value: map, expected map with a single key"},
      {"action word", value_error<KnowledgeRecord>, R"({"action":"teach"})",
       "unknown variant `teach`, expected one of `learn`, `forget`, `use`, `reveal`"},
      {"record without evidence", value_error<KnowledgeRecord>,
       R"({"id":"k","kind":"belief","propositionId":"p","action":"use","basis":{"kind":"event","eventId":"e"}})",
       "missing field `evidence`"},
      {"record without basis", value_error<KnowledgeRecord>,
       R"({"id":"k","kind":"belief","propositionId":"p","action":"use","evidence":{}})",
       "missing field `basis`"},
      {"null basis", value_error<KnowledgeRecord>, R"({"basis":null})",
       "invalid type: null, expected internally tagged enum KnowledgeBasis"},
      {"basis week", value_error<KnowledgeRecord>, R"({"basis":{"kind":"week"}})",
       "unknown variant `week`, expected one of `day`, `event`, `order`"},
      {"basis without kind", value_error<KnowledgeRecord>, R"({"basis":{"day":1}})", "missing field `kind`"},
      {"basis by position", value_error<KnowledgeRecord>,
       R"({"id":"k","kind":"belief","propositionId":"p","action":"use","basis":["order","b","s"],"evidence":{}})",
       ""},
      {"passage without quote", value_error<KnowledgePassage>,
       R"({"bookId":"b","sectionId":"s","nodeId":"n"})", "missing field `quote`"},
      {"passage with null selection", value_error<KnowledgePassage>,
       R"({"bookId":"b","sectionId":"s","nodeId":"n","quote":"q","selection":null})", ""},
      {"evidence passage as text", value_error<KnowledgeEvidence>, R"({"passage":"p"})",
       "invalid type: string \"p\", expected struct KnowledgePassage"},
      {"offset 0", value_error<KnowledgeSelection>, R"({"paragraphText":"t","quoteOffset":0})", ""},
      {"offset -1", value_error<KnowledgeSelection>, R"({"paragraphText":"t","quoteOffset":-1})",
       "invalid value: integer `-1`, expected u64"},
      {"offset 2.0", value_error<KnowledgeSelection>, R"({"paragraphText":"t","quoteOffset":2.0})",
       "invalid type: floating point `2.0`, expected u64"},
      {"offset as text", value_error<KnowledgeSelection>, R"({"quoteOffset":"2"})",
       "invalid type: string \"2\", expected u64"},
      {"decision with a note", value_error<KnowledgeDecision>,
       R"({"id":"d","findingId":"f","reason":"r","note":1})", ""},
  });
  // An enum word may also come as an object with that word as its one key and null as its value;
  // the table shows 1 in place of null being refused.
  const KnowledgeRecord r = value_read<KnowledgeRecord>(
      R"({"id":"k","kind":{"belief":null},"propositionId":"p","action":"learn","basis":{"kind":"day","day":4},)"
      R"("evidence":{}})");
  EXPECT_EQ(r.kind, KnowledgeKind::belief);
  // An absent truth is an empty optional, not the word unknown.
  EXPECT_FALSE(r.truth);
  EXPECT_FALSE(r.character_id);
  // Covers the deepest nesting of the record, evidence to passage to selection, together with the
  // order basis; the quote q begins at offset 1 of the paragraph pq.
  testing::expect_round_trip(value_read<KnowledgeRecord>(
      R"({"id":"k","kind":"disclosure","characterId":"c","propositionId":"p","action":"reveal","truth":"false",)"
      R"("basis":{"kind":"order","bookId":"b","sectionId":"s"},"evidence":{"note":"n","passage":{"bookId":"b",)"
      R"("sectionId":"s","nodeId":"n","quote":"q","selection":{"paragraphText":"pq","quoteOffset":1}}}})"));
}

TEST(KnowledgeRecords, ChangeReviewsAndAssistanceDecisions) {
  // When several keys are missing, the first in the record's order is named: a review lacking
  // findings and dismissals reports findings, and one that stops after acceptedAt reports change.
  // before and after take a number, null or a point with x and y; the value carries no tag, so a
  // text or a point without y gets one general message. Null is fine for commonFindings, an empty
  // object is not. The scope of a decision is free text, not a fixed list of words.
  testing::run_cases({
      {"review", value_error<ChangeReviewRecord>, review(""), ""},
      {"review without dismissals", value_error<ChangeReviewRecord>,
       R"({"id":"r","worldId":"w","acceptedAt":"t","change":{"kind":"birth","entityId":"e"},"before":null,)"
       R"("after":null,"targetLabel":"x","findings":[]})",
       "missing field `dismissals`"},
      {"review without findings or dismissals", value_error<ChangeReviewRecord>,
       R"({"id":"r","worldId":"w","acceptedAt":"t","change":["birth","e",null],"before":null,"after":3,"targetLabel":"x"})",
       "missing field `findings`"},
      {"review without before", value_error<ChangeReviewRecord>,
       R"({"id":"r","worldId":"w","acceptedAt":"t"})", "missing field `change`"},
      {"common findings null", value_error<ChangeReviewRecord>, review(R"(,"commonFindings":null)"), ""},
      {"common findings as an object", value_error<ChangeReviewRecord>, R"({"commonFindings":{}})",
       "invalid type: map, expected a sequence"},
      {"before as an object without the point's keys", value_error<ChangeReviewRecord>,
       R"({"before":{"x":1}})", "data did not match any variant of untagged enum ReviewFactValue"},
      {"before a string", value_error<ChangeReviewRecord>, R"({"before":"3"})",
       "data did not match any variant of untagged enum ReviewFactValue"},
      {"change null", value_error<ChangeReviewRecord>, R"({"change":null})",
       "invalid type: null, expected internally tagged enum ReviewFactChange"},
      {"change without kind", value_error<ChangeReviewRecord>, R"({"change":{"entityId":"e"}})",
       "missing field `kind`"},
      {"change move", value_error<ChangeReviewRecord>, R"({"change":{"kind":"move"}})",
       "unknown variant `move`, expected one of `birth`, `pin`, `rule`"},
      {"dismissals as an array", value_error<ChangeReviewRecord>, R"({"dismissals":[]})",
       "invalid type: sequence, expected a map"},
      {"dismissal of a number", value_error<ChangeReviewRecord>, R"({"dismissals":{"f":1}})",
       "invalid type: integer `1`, expected a string"},
      {"finding as a number", value_error<ChangeReviewRecord>, R"({"findings":[1]})",
       "invalid type: integer `1`, expected struct ReviewFinding"},
      {"decision", value_error<WorldAssistanceDecision>,
       R"({"id":"d","worldId":"w","scope":"anything","scopeId":"s","findingId":"f","reason":"r","decision":"x"})",
       ""},
      {"decision scope of a number", value_error<WorldAssistanceDecision>, R"({"scope":1})",
       "invalid type: integer `1`, expected a string"},
      {"decision without reason", value_error<WorldAssistanceDecision>,
       R"({"id":"d","worldId":"w","scope":"a","scopeId":"s","findingId":"f","decision":"x"})",
       "missing field `reason`"},
  });
  const ChangeReviewRecord plain = value_read<ChangeReviewRecord>(review(""));
  EXPECT_FALSE(plain.book_id);
  EXPECT_FALSE(plain.reverted_at);
  EXPECT_FALSE(plain.common_findings);
  // std::get throws when another alternative is held, so this also checks that a plain number
  // lands in the optional double, 1 as 1.0.
  EXPECT_EQ(std::get<std::optional<double>>(plain.before), 1.0);
  EXPECT_EQ(std::get<std::optional<double>>(plain.after), 2.5);

  // A pin change carries a point as its value and here also as before, which covers the object
  // side of the variant. The text also fills the three members that the plain review leaves empty.
  const ChangeReviewRecord pin = value_read<ChangeReviewRecord>(
      R"({"id":"r","worldId":"w","bookId":"b","acceptedAt":"t","change":{"kind":"pin","mapId":"m","pinId":"p",)"
      R"("value":{"x":1,"y":2}},"before":{"x":1,"y":2},"after":null,"targetLabel":"Keep","findings":[{"id":"f"}],)"
      R"("commonFindings":[{"kind":"fact","id":"e"}],"dismissals":{"f":"seen"},"revertedAt":"u"})");
  EXPECT_EQ(std::get<ReviewPoint>(pin.before), (ReviewPoint{1.0, 2.0}));
  // Null is held as the number alternative with an empty optional, not as a state of its own.
  EXPECT_FALSE(std::get<std::optional<double>>(pin.after));
  testing::expect_round_trip(pin);
  testing::expect_round_trip(plain);

  const WorldAssistanceDecision d = value_read<WorldAssistanceDecision>(
      R"({"id":"d","worldId":"w","scope":"a","scopeId":"s","findingId":"f","reason":"r","decision":"x",)"
      R"("finding":{"list":[[1,{"deep":null}],"t"],"n":2.5}})");
  // The assert ends the test before the dereference below when no finding was read.
  ASSERT_TRUE(d.finding);
  // A finding is kept as free JSON: nested lists, an inner null and the 2.5 are written back
  // unchanged.
  EXPECT_EQ(json::write_compact(*d.finding), R"({"list":[[1,{"deep":null}],"t"],"n":2.5})");
  testing::expect_round_trip(d);
  // A null for the whole finding, unlike the inner null above, reads as no finding at all.
  EXPECT_FALSE(
      value_read<WorldAssistanceDecision>(
          R"({"id":"d","worldId":"w","scope":"a","scopeId":"s","findingId":"f","reason":"r","decision":"x","finding":null})")
          .finding);
}

}  // namespace
}  // namespace sorvel::model
