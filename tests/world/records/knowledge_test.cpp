// Knowledge records with their words and bases, change reviews with their changes and values,
// and shared assistance decisions.
#include "model/world/knowledge/knowledge.hpp"

#include "model/world/knowledge/knowledge_truth.hpp"
#include "tests/records/cases.hpp"
#include "tests/world/records/paths.hpp"

namespace sorvel::model {
namespace {

using testing::parsed;
using testing::text_error;
using testing::value_error;
using testing::value_only_error;
using testing::value_read;

// Feeds JSON to the record readers and compares the exact refusal message or the fields read, then
// writes accepted values back to see which keys survive. Small builders supply otherwise complete
// objects so that a row can vary one member; `record` and `review` splice their argument in before
// the closing brace, so it must be empty or begin with a comma. Two roads are exercised, JSON text
// read directly and JSON parsed to a value first, because repeated keys and wrongly typed truths
// are answered differently on them. The tests share only strings that none of them changes, so
// they can run in any order.
std::string record(const std::string& members) {
  return R"({"id":"k","kind":"belief","propositionId":"p","action":"learn","basis":{"kind":"day","day":4},)"
         R"("evidence":{"note":null})" +
         members + "}";
}

// A complete finding with one manuscript source. The span 0 to 5 covers exactly the five
// characters of "Hello", so lengthening the span or shortening the text makes the reference
// invalid. It is a full JSON object, which lets the pin review further down place it straight into
// its findings array.
const char* kFinding =
    R"({"id":"f","classification":"conflict","title":"Birth moved","detail":"d","evidence":[)"
    R"({"kind":"manuscript","id":"m","nodeId":"n","nodeKind":"paragraph",)"
    R"("reference":{"entityId":"e","spans":[{"field":"runs","start":0,"end":5}]},"label":"L","text":"Hello"}]})";

// The two fact values differ in spelling on purpose: `before` is the integer 1 and `after` the
// fraction 2.5, and both have to arrive as doubles. Book, revert time and common findings are left
// out, so a caller that needs one of them passes it in `members`, for instance
// `,"commonFindings":null`.
std::string review(const std::string& members) {
  return R"({"id":"r","worldId":"w","acceptedAt":"t","change":{"kind":"rule","systemId":"s","ruleId":"r","value":2},)"
         R"("before":1,"after":2.5,"targetLabel":"Mana","findings":[],"dismissals":{})" +
         members + "}";
}

// Wrong values are refused as their key is met, while absent fields are looked for only after the
// whole object has been read. That is why `{"records":null}` complains of the null and not of the
// absent propositions. When several fields are absent the first in declared order is named: a
// proposition with neither subject nor truth is told of `subjectId`.
TEST(KnowledgeRecords, FollowTheirKeyTables) {
  // The truth given as a JSON boolean has its own value-only check because the roads disagree: a
  // parsed value names the boolean it found, while JSON text stops earlier with "expected value".
  // The offset rows separate two refusals, since -1 is an integer out of range and so an invalid
  // value, but 2.0 is a floating point number and so an invalid type, although it is whole.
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
       "invalid value: integer `-1`, expected usize"},
      {"offset 2.0", value_error<KnowledgeSelection>, R"({"paragraphText":"t","quoteOffset":2.0})",
       "invalid type: floating point `2.0`, expected usize"},
      {"offset as text", value_error<KnowledgeSelection>, R"({"quoteOffset":"2"})",
       "invalid type: string \"2\", expected usize"},
      {"decision with a note", value_error<KnowledgeDecision>,
       R"({"id":"d","findingId":"f","reason":"r","note":1})", ""},
      // CanonProposition.
      {"proposition", value_error<CanonProposition>,
       R"({"id":"p","subjectId":"s","statement":"x","truth":"true","basis":{"kind":"day","day":1},"evidence":{},"w":[1]})",
       ""},
      {"proposition without evidence", value_error<CanonProposition>,
       R"({"id":"p","subjectId":"s","statement":"x","truth":"true","basis":{"kind":"day","day":1}})",
       "missing field `evidence`"},
      {"proposition without subject and truth", value_error<CanonProposition>,
       R"({"id":"p","statement":"x"})", "missing field `subjectId`"},
      {"proposition truth as a JSON boolean", value_only_error<CanonProposition>, R"({"truth":true})",
       "invalid type: boolean `true`, expected string or map"},
      {"proposition truth perhaps", value_error<CanonProposition>, R"({"truth":"perhaps"})",
       "unknown variant `perhaps`, expected one of `true`, `false`, `unknown`"},
      {"proposition evidence null", value_error<CanonProposition>, R"({"evidence":null})",
       "invalid type: null, expected struct KnowledgeEvidence"},
      {"proposition array of five", value_error<CanonProposition>,
       R"(["p","s","x","true",{"kind":"day","day":1}])",
       "invalid length 5, expected struct CanonProposition with 6 elements"},
      {"proposition array of seven", value_error<CanonProposition>,
       R"(["p","s","x","true",{"kind":"day","day":1},{},1])",
       "invalid length 7, expected fewer elements in array"},
      {"proposition as text", value_error<CanonProposition>, R"("p")",
       "invalid type: string \"p\", expected struct CanonProposition"},
  });
  // The kind may be a plain word or an object whose single key is the word and whose value is
  // null, so `{"belief":null}` reads the same as `"belief"`. A value other than null, such as the
  // 1 in the table above, is refused.
  const KnowledgeRecord r = value_read<KnowledgeRecord>(
      R"({"id":"k","kind":{"belief":null},"propositionId":"p","action":"learn","basis":{"kind":"day","day":4},)"
      R"("evidence":{}})");
  EXPECT_EQ(r.kind, KnowledgeKind::belief);
  // An absent truth stays empty and is not turned into `unknown`, which is a value of its own.
  // Code that treats the two alike would lose that difference.
  EXPECT_FALSE(r.truth);
  EXPECT_FALSE(r.character_id);
  // Arrays give fields by position at every depth here: the basis is its kind followed by the
  // event, and the evidence is a null note followed by a passage. The passage has four elements
  // and stops before its optional selection, which is allowed because only required places must be
  // filled.
  const CanonProposition p = value_read<CanonProposition>(
      R"(["p","s","The keep fell","false",["event","e"],[null,["b","s","n","q"]]])");
  EXPECT_EQ(p.truth, KnowledgeTruth::false_);
  // Whichever form was read, the writer gives objects with named keys in declared order. The null
  // note and the selection that was not given leave no key behind, so stored text shows only what
  // is present.
  EXPECT_EQ(
      json::write_compact(p),
      R"({"id":"p","subjectId":"s","statement":"The keep fell","truth":"false","basis":{"kind":"event",)"
      R"("eventId":"e"},"evidence":{"passage":{"bookId":"b","sectionId":"s","nodeId":"n","quote":"q"}}})");
  testing::expect_round_trip(p);
  // Knowledge leaves out an empty decision list, never its propositions or records.
  EXPECT_EQ(
      json::write_compact(value_read<WorldKnowledge>(R"({"propositions":[],"records":[],"decisions":[]})")),
      R"({"propositions":[],"records":[]})");
  // Fills the optional members that the earlier values leave empty: character, truth, note and
  // selection, together with a basis of kind `order`. The selection's offset 1 is where the quote
  // "q" stands in "pq", counting from 0.
  testing::expect_round_trip(value_read<KnowledgeRecord>(
      R"({"id":"k","kind":"disclosure","characterId":"c","propositionId":"p","action":"reveal","truth":"false",)"
      R"("basis":{"kind":"order","bookId":"b","sectionId":"s"},"evidence":{"note":"n","passage":{"bookId":"b",)"
      R"("sectionId":"s","nodeId":"n","quote":"q","selection":{"paragraphText":"pq","quoteOffset":1}}}})"));
}

// Expected when a captured range does not fit the text it was taken from, as with a span that ends
// at 6 in the five characters of "Hello".
const char* kBadReference =
    "Review references need an exact manuscript source and valid captured text ranges.";

// The argument becomes the content of the evidence array, so an empty one gives an empty list, and
// two items would need their own comma between them. No outcome is included, which makes the
// result the plain case for an absent outcome too.
std::string finding_with(const std::string& evidence) {
  return R"({"id":"f","classification":"c","title":"t","detail":"d","evidence":[)" + evidence + "]}";
}

// A truth's name is matched exactly, and the readers of both roads give its message, the text
// one with the place of the name.
TEST(KnowledgeRecords, ATruthIsLookedUpByItsExactName) {
  // The lookup returns a result that holds either the truth or a message, so `value()` is taken
  // only for names known to match. It compares letter for letter: "True" is refused, not folded to
  // lower case.
  EXPECT_EQ(knowledge_truth_from_name("unknown").value(), KnowledgeTruth::unknown);
  EXPECT_EQ(knowledge_truth_from_name("false").value(), KnowledgeTruth::false_);
  EXPECT_EQ(knowledge_truth_from_name("True").error(),
            "unknown variant `True`, expected one of `true`, `false`, `unknown`");
  // The lookup knows nothing of positions, so the text reader adds the place. In
  // `{"truth":"True"}` the name's closing quote is character 15, the column reported.
  EXPECT_EQ(text_error<CanonProposition>(R"({"truth":"True"})"),
            "unknown variant `True`, expected one of `true`, `false`, `unknown` at line 1 column 15");
  // In JSON text only a word or a one-key object names a truth: anything else expects a value.
  for (const char* truth : {"true", R"({"unknown":null,"true":null})", "1"})
    EXPECT_EQ(text_error<CanonProposition>(std::string(R"({"truth":)") + truth + "}")
                  .rfind("expected value at line 1", 0),
              0u)
        << truth;
  // The key is a known truth, so the refusal is about what it holds: a truth carries no data and
  // its value must be null.
  EXPECT_EQ(text_error<CanonProposition>(R"({"truth":{"unknown":2}})")
                .rfind("invalid type: integer `2`, expected unit", 0),
            0u);
  // Repeating a key is an error in text even when both values agree, because it is the second key
  // that is refused and not a conflict between values.
  EXPECT_EQ(text_error<CanonProposition>(R"({"id":"p","id":"p"})").rfind("duplicate field `id` at line 1", 0),
            0u);
  // The accepted counterpart of the refusal for `{"unknown":2}`: the same one-key object with null
  // reads as the plain word would.
  EXPECT_EQ(
      value_read<CanonProposition>(R"({"id":"p","subjectId":"s","statement":"x","truth":{"unknown":null},)"
                                   R"("basis":{"kind":"day","day":1},"evidence":{}})")
          .truth,
      KnowledgeTruth::unknown);
}

// Evidence is checked for meaning as well as shape. A well-formed item is still refused when its
// block kind is not supported or its reference does not fit its text, and those refusals are full
// sentences instead of type messages.
TEST(KnowledgeRecords, ReviewFindings) {
  // The length in an array refusal is the place of the first required element not found, counted
  // from 0, and need not be the number supplied. `["f","c"]` has two elements, but place 2 is the
  // optional outcome and may be absent, so the reader goes on to the title at place 3 and reports
  // length 3. The evidence array of four reports 5 for the same reason.
  testing::run_cases({
      {"finding", value_error<ReviewFinding>, finding_with(""), ""},
      {"finding with null outcome and a note", value_error<ReviewFinding>,
       R"({"id":"f","classification":"c","outcome":null,"title":"t","detail":"d","evidence":[],"note":1})",
       ""},
      {"finding without evidence", value_error<ReviewFinding>,
       R"({"id":"f","classification":"c","title":"t","detail":"d"})", "missing field `evidence`"},
      {"finding with null evidence", value_error<ReviewFinding>, R"({"evidence":null})",
       "invalid type: null, expected a sequence"},
      {"finding without classification and title", value_error<ReviewFinding>,
       R"({"id":"f","detail":"d","evidence":[]})", "missing field `classification`"},
      {"finding array of two", value_error<ReviewFinding>, R"(["f","c"])",
       "invalid length 3, expected struct ReviewFinding with 6 elements"},
      {"finding array with null outcome", value_error<ReviewFinding>, R"(["f","c",null,"t","d",[]])", ""},
      {"finding array of seven", value_error<ReviewFinding>, R"(["f","c",null,"t","d",[],1])",
       "invalid length 7, expected fewer elements in array"},
      {"finding as a number", value_error<ReviewFinding>, "1",
       "invalid type: integer `1`, expected struct ReviewFinding"},
      {"evidence as text", value_error<ReviewFinding>, finding_with(R"("e")"),
       "invalid type: string \"e\", expected struct Fields"},
      {"evidence kind scene_break", value_error<ReviewFinding>,
       finding_with(R"({"kind":"entry","id":"e","nodeKind":"scene_break","label":"L","text":"x"})"),
       "Review evidence needs a supported manuscript block kind."},
      {"evidence of a table without a reference", value_error<ReviewFinding>,
       finding_with(R"({"kind":"entry","id":"e","nodeKind":"Table","label":"L","text":"x"})"), ""},
      {"evidence with a reference past its text", value_error<ReviewFinding>,
       finding_with(
           R"({"kind":"manuscript","id":"m","nodeId":"n","nodeKind":"paragraph",)"
           R"("reference":{"entityId":"e","spans":[["runs",null,0,6]]},"label":"L","text":"Hello"})"),
       kBadReference},
      {"evidence array of four", value_error<ReviewFinding>, finding_with(R"(["manuscript","e1",null,null])"),
       "invalid length 5, expected struct Fields with 8 elements"},
  });
  // Each evidence item is taken whole as a JSON value first, so a key it repeats keeps its later
  // value on both roads; the finding's own keys are still refused when repeated in text.
  const std::string twice =
      finding_with(R"({"kind":"note","id":"a","id":"b","label":"L","text":"x","text":"y"})");
  // Both results have the same type, so one loop can hold text and value to the same expectations.
  // `parsed` builds the value first, where only the later of two equal keys remains.
  for (const auto& read :
       {json::read_text<ReviewFinding>(twice), json::read_value<ReviewFinding>(parsed(twice))}) {
    // Stops the test if the read failed, since the next lines take the value out of the result.
    // The reader's own message is added to the report.
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_EQ(read.value().evidence.at(0).id, "b");
    EXPECT_EQ(read.value().evidence.at(0).text, "y");
  }
  // Column 29 is the closing quote of the second `title`, so the refusal comes as soon as the key
  // is recognised and before its value "u" is read.
  EXPECT_EQ(text_error<ReviewFinding>(R"({"id":"f","title":"t","title":"u"})"),
            "duplicate field `title` at line 1 column 29");

  const ReviewFinding bare = value_read<ReviewFinding>(finding_with(""));
  EXPECT_FALSE(bare.outcome);
  // An absent outcome leaves no key, but the empty evidence list is still written. It has to be:
  // the reader refuses a finding without `evidence`, so dropping it would produce text that cannot
  // be read back.
  EXPECT_EQ(json::write_compact(bare),
            R"({"id":"f","classification":"c","title":"t","detail":"d","evidence":[]})");
  const ReviewFinding full = value_read<ReviewFinding>(kFinding);
  // The count must be certain before element 0 is used below, so a wrong count ends the test here.
  ASSERT_EQ(full.evidence.size(), 1u);
  // The end of a span is exclusive and may equal the length of the text: 5 is accepted for
  // "Hello", while 6 is refused in the table above.
  EXPECT_EQ(full.evidence[0].reference->spans.at(0).end, 5u);
  testing::expect_round_trip(full);
  // Works on a copy, so the finding is sent through writer and reader both without an outcome and
  // with one.
  ReviewFinding with_outcome = full;
  with_outcome.outcome = "kept";
  testing::expect_round_trip(with_outcome);
}

// A fact value carries no tag. The reader takes a number, null or a point with its keys, and if
// none fits it gives one message for the whole choice, without saying which form came closest. The
// text "3" is therefore refused and not converted to a number.
TEST(KnowledgeRecords, ChangeReviewsAndAssistanceDecisions) {
  // Rows that lack several fields again show the declared order: a review with neither findings
  // nor dismissals is told of `findings`, and one that ends after its acceptance time is told of
  // `change`. Dismissals must be a map from finding to text, so even an empty array is refused
  // there.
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
  // Numbers and null share one alternative of the variant, an optional double, and points have the
  // other. `std::get` throws if the wrong alternative is held, so this checks the form chosen as
  // well as the number.
  EXPECT_EQ(std::get<std::optional<double>>(plain.before), 1.0);
  EXPECT_EQ(std::get<std::optional<double>>(plain.after), 2.5);

  // A review with its optional members filled and a point for a value, the counterpart of `plain`.
  // It has a book, a revert time, a dismissal and a list of common findings that is present but
  // empty.
  const ChangeReviewRecord pin = value_read<ChangeReviewRecord>(
      R"({"id":"r","worldId":"w","bookId":"b","acceptedAt":"t","change":{"kind":"pin","mapId":"m","pinId":"p",)"
      R"("value":{"x":1,"y":2}},"before":{"x":1,"y":2},"after":null,"targetLabel":"Keep","findings":[)" +
      std::string(kFinding) + R"(],"commonFindings":[],"dismissals":{"f":"seen"},"revertedAt":"u"})");
  // The extra parentheses are needed because the macro would otherwise split its arguments at the
  // comma inside the braces.
  EXPECT_EQ(std::get<ReviewPoint>(pin.before), (ReviewPoint{1.0, 2.0}));
  // Null after a point is still the optional double, only without a number. The two sides of a
  // review may thus hold different alternatives, and code must look at each on its own.
  EXPECT_FALSE(std::get<std::optional<double>>(pin.after));
  testing::expect_round_trip(pin);
  testing::expect_round_trip(plain);
  // Absent and empty are kept apart for common findings: none given leaves out the key, while an
  // empty list is written as `[]`. This differs from the decisions of `WorldKnowledge`, where an
  // empty list is dropped.
  EXPECT_EQ(json::write_compact(plain).find("commonFindings"), std::string::npos);
  EXPECT_NE(json::write_compact(pin).find(R"("commonFindings":[])"), std::string::npos);

  // The decision's finding is kept as free JSON and not read as a `ReviewFinding`: it has none of
  // that record's required keys and nests arrays and objects, yet comes out unchanged.
  const WorldAssistanceDecision d = value_read<WorldAssistanceDecision>(
      R"({"id":"d","worldId":"w","scope":"a","scopeId":"s","findingId":"f","reason":"r","decision":"x",)"
      R"("finding":{"list":[[1,{"deep":null}],"t"],"n":2.5}})");
  ASSERT_TRUE(d.finding);
  EXPECT_EQ(json::write_compact(*d.finding), R"({"list":[[1,{"deep":null}],"t"],"n":2.5})");
  testing::expect_round_trip(d);
  // A null finding reads as no finding at all, not as a stored JSON null, so presence can be
  // tested directly.
  EXPECT_FALSE(
      value_read<WorldAssistanceDecision>(
          R"({"id":"d","worldId":"w","scope":"a","scopeId":"s","findingId":"f","reason":"r","decision":"x","finding":null})")
          .finding);
}

// A draft and an accepted record have nearly the same fields but name their time differently.
// Neither name stands in for the other, so a draft with `acceptedAt` lacks `savedAt`, and a record
// with `savedAt` lacks `acceptedAt`.
TEST(KnowledgeRecords, ChangeReviewDraftsTakeSavedAt) {
  // The members that drafts and records share, without outer braces or edge commas. Each use adds
  // its own identity and time before it, ending in a comma.
  const std::string common =
      R"("worldId":"w","change":{"kind":"birth","entityId":"e","value":null},"before":null,"after":3,)"
      R"("targetLabel":"x","findings":[],"dismissals":{})";
  const std::string draft = R"({"id":"r","savedAt":"t",)" + common + "}";
  // Eleven places in declared order, with null for the book and for the common findings. Names
  // play no part in an array, so the fourth place is the save time of a draft or the acceptance
  // time of a record, and the same text serves both.
  const std::string positional = R"(["r","w",null,"t",["birth","e",null],null,3,"x",[],null,{}])";
  // In the repeated evidence row both items have only the id "f". They lack a classification as
  // well, yet the message is the one about identities, so that check speaks before the absent
  // fields do. Any change to the order of these checks would alter what the reader reports.
  testing::run_cases({
      {"draft", value_error<ChangeReviewDraft>, draft, ""},
      {"draft keeping a revert time", value_error<ChangeReviewDraft>,
       R"({"id":"r","savedAt":"t","revertedAt":"u",)" + common + "}", ""},
      {"draft with an acceptance time", value_error<ChangeReviewDraft>,
       R"({"id":"r","acceptedAt":"t",)" + common + "}", "missing field `savedAt`"},
      {"record with a save time", value_error<ChangeReviewRecord>, draft, "missing field `acceptedAt`"},
      {"eleven elements", value_error<ChangeReviewDraft>, positional, ""},
      {"eleven elements as a record", value_error<ChangeReviewRecord>, positional, ""},
      {"ten elements", value_error<ChangeReviewDraft>,
       R"(["r","w",null,"t",["birth","e",null],null,3,"x",[],null])",
       "invalid length 10, expected struct ChangeReviewDraft with 11 elements"},
      {"twelve elements", value_error<ChangeReviewDraft>,
       R"(["r","w",null,"t",["birth","e",null],null,3,"x",[],null,{},"u"])",
       "invalid length 12, expected fewer elements in array"},
      {"repeated evidence", value_error<ChangeReviewDraft>,
       R"({"id":"r","savedAt":"t","commonFindings":[{"id":"f"},{"id":"f"}],)" + common + "}",
       "Saved review evidence needs unique identities, exact owners and valid sources."},
  });
  const ChangeReviewDraft read = value_read<ChangeReviewDraft>(draft);
  EXPECT_EQ(read.saved_at, "t");
  EXPECT_FALSE(read.book_id);
  EXPECT_FALSE(read.common_findings);
  // The integer 3 comes back as 3.0 because fact values are held as doubles. Null is written for
  // `before` and for the change's value, while an absent book or list of common findings leaves no
  // key.
  EXPECT_EQ(json::write_compact(read),
            R"({"id":"r","worldId":"w","savedAt":"t","change":{"kind":"birth","entityId":"e","value":null},)"
            R"("before":null,"after":3.0,"targetLabel":"x","findings":[],"dismissals":{}})");
  testing::expect_round_trip(read);
  // A record has a revert time after the eleven shared places, and an array that ends before it
  // leaves that time empty. A draft has no such place and refuses a twelfth element.
  EXPECT_FALSE(value_read<ChangeReviewRecord>(positional).reverted_at);
}

}  // namespace
}  // namespace sorvel::model
