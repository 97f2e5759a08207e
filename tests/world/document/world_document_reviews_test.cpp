// The knowledge, change-review and assistance-decision parts of a World, malformed: each is
// refused by every World reader with the record reader's or the check's exact message, from
// text with its position. Positional forms count their elements as the records declare them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "json/text.hpp"
#include "model/world/world_document.hpp"

namespace sorvel::model {
namespace {

// The fixed start is 53 bytes long, so `members` begins at column 54, and the columns in the cases
// below are counted from there. In `"knowledge":[]` the key and its colon take columns 54 to 65
// and the brackets 66 and 67, and the refusal is expected at 67. A change to the four fixed values
// moves the expected columns. `members` must hold at least one member and no leading comma, since
// the fixed text already ends in one.
std::string world(const std::string& members) {
  return R"({"id":"i","name":"n","createdAt":"c","updatedAt":"u",)" + members + "}";
}

// A sound basis, so that a refused proposition fails for the part its case varies. It is 22 bytes
// long, which puts the evidence value of `evidence_of` at column 182.
const std::string kBasis = R"({"kind":"day","day":1})";
// An author note with no passage. The truth cases place it after the truth they vary, so that the
// proposition is complete otherwise.
const std::string kNote = R"({"note":"n"})";

// Builds a World with one knowledge record whose three lists are given as raw JSON. They are
// written in argument order, so a faulty list is reached after the ones before it have been read.
// With empty lists before them, `records` starts at column 95 and `decisions` at 110, so a null
// there ends at 98 or 113.
std::string knowledge(const std::string& propositions, const std::string& records = "[]",
                      const std::string& decisions = "[]") {
  return world(R"("knowledge":{"propositions":)" + propositions + R"(,"records":)" + records +
               R"(,"decisions":)" + decisions + "}");
}

// `truth` is inserted as JSON, so a text must bring its own quotes: `"True"` in quotes is an
// unknown variant, while a bare `true` is the boolean and gets another message. The result is a
// list of one proposition, ready to be the `propositions` value.
std::string proposition(const std::string& truth, const std::string& evidence) {
  return R"([{"id":"p","subjectId":"s","statement":"x","truth":)" + truth + R"(,"basis":)" + kBasis +
         R"(,"evidence":)" + evidence + "}]";
}

// Keeps the truth sound, so that the evidence alone differs between the cases. The evidence starts
// at column 182: in `["n",null,1]` the third element stands at 192, where the text road refuses it
// as one too many.
std::string evidence_of(const std::string& evidence) { return knowledge(proposition(R"("true")", evidence)); }

// A change review whose `field` holds `value`, the other fields sound.
std::string review(const std::string& field, const std::string& value,
                   const std::string& list = "changeReviews") {
  // The order of this list is the order in the text and fixes the expected columns. `change`
  // starts at column 121; with the default values `before` starts at 162, `after` at 175,
  // `findings` at 209 and `dismissals` at 225. The time key depends on the list: a reviewed change
  // carries `acceptedAt`, a draft `savedAt`.
  const std::vector<std::pair<std::string, std::string>> fields = {
      {"id", R"("r")"},
      {"worldId", R"("w")"},
      {list == "changeReviews" ? "acceptedAt" : "savedAt", R"("t")"},
      {"change", R"({"kind":"birth","entityId":"e"})"},
      {"before", "null"},
      {"after", "null"},
      {"targetLabel", R"("l")"},
      {"findings", "[]"},
      {"dismissals", "{}"}};
  std::string out = "{";
  // Tells whether `field` is one of the keys above. `commonFindings` is not, so its member has to
  // be added after the loop.
  bool placed = false;
  for (const auto& [key, v] : fields) {
    const bool here = key == field;
    placed = placed || here;
    // The opening brace makes the size 1, so no comma goes before the first key. The parentheses
    // around the key matter: without them two character pointers would be added, which does not
    // compile.
    out += (out.size() > 1 ? "," : "") + ("\"" + key + "\":") + (here ? value : v);
  }
  // A field outside the list goes last. For `commonFindings` the sound fields end at column 226
  // and the value starts at 245, so the text `"x"` is refused at its closing quote, column 247.
  if (!placed) out += ",\"" + field + "\":" + value;
  return world("\"" + list + "\":[" + out + "}]");
}

// Returns a list of one finding, to be passed as the `findings` value of `review`. Under
// `changeReviews` the evidence item starts at column 278; the 65-byte item with the block kind
// `Chapter` therefore ends at 342, the column its case expects.
std::string finding(const std::string& evidence_item) {
  return R"([{"id":"f","classification":"c","title":"t","detail":"d","evidence":[)" + evidence_item + "]}]";
}

// A common finding with the same `worldId` that `review` gives the record around it. With the id
// `cf` it takes 122 bytes, so a list of two runs from column 245 to 491. The repeated id is
// refused at 491, the closing bracket, once the whole list has been read.
std::string saved(const std::string& id) {
  return R"({"classification":"coverage","coverage":[],"detail":"d","evidence":[],"id":")" + id +
         R"(","sourceKey":"k","title":"t","worldId":"w"})";
}

// `finding_member` goes before the closing brace and must bring its own leading comma. The default
// leaves the key out, which is another input than `"finding":null`. Both are refused for the scope
// `audit`, at columns 183 and 198: the 15 bytes of the null member make the difference.
std::string decision(const std::string& scope, const std::string& finding_member = "") {
  return world(R"("assistanceDecisions":[{"id":"a","worldId":"w","scope":")" + scope +
               R"(","scopeId":"b","findingId":"f","reason":"r","decision":"dismissed")" + finding_member +
               "}]");
}

// One input with the answers of both roads. Among the reasons for two different messages: the text
// reader meets a surplus array element without knowing how many follow, while a parsed value has a
// known length; and in a parsed value a repeated key has already become one.
struct Malformed {
  const char* name;
  std::string input;
  std::string message;        // the text road's, without its position
  // A value inside a tagged change object is reported at the end of that object, not where it
  // stands: the birth day 2.5 ends at column 162, yet 163, the closing brace, is expected. An
  // unknown kind is reported at once, at the closing quote of its text.
  int column;                 // of the text road's position (line 1)
  // A third form, `ok`, marks an input that the text road refuses and the value road reads.
  std::string value_message;  // "" when it is the text road's
};

TEST(WorldDocumentReviewErrors, EachReaderGivesTheRecordsMessages) {
  // This text closes the `knowledge` object as well, so the case that uses it adds no brace after
  // it.
  const std::string one_decision_too_short = R"(,"decisions":[["d","f"]]})";
  // An array that is too short is reported with the index of the first element that cannot be left
  // out, not with the count given. A knowledge record of five elements gives length 6, since the
  // sixth may be missing and the seventh may not; a draft of two gives 3 in the same way. In
  // tagged changes and bases the kind is taken first and not counted, so `["birth","e"]` has
  // length 1.
  const std::vector<Malformed> cases = {
      // The knowledge record and its lists.
      {"knowledge as an empty array", world(R"("knowledge":[])"),
       "invalid length 0, expected struct WorldKnowledge with 3 elements", 67, ""},
      {"knowledge of one list", world(R"("knowledge":[[]])"),
       "invalid length 1, expected struct WorldKnowledge with 3 elements", 69, ""},
      {"knowledge of four lists", world(R"("knowledge":[[],[],[],[]])"), "trailing characters", 76,
       "invalid length 4, expected fewer elements in array"},
      {"knowledge as text", world(R"("knowledge":"k")"),
       "invalid type: string \"k\", expected struct WorldKnowledge", 68, ""},
      {"knowledge without records", world(R"("knowledge":{"propositions":[]})"), "missing field `records`",
       84, ""},
      {"a Propositions key", world(R"("knowledge":{"Propositions":[],"records":[]})"),
       "missing field `propositions`", 97, ""},
      {"null records", knowledge("[]", "null"), "invalid type: null, expected a sequence", 98, ""},
      {"null decisions", knowledge("[]", "[]", "null"), "invalid type: null, expected a sequence", 113, ""},
      {"a decision of two texts",
       world(R"("knowledge":{"propositions":[],"records":[])" + one_decision_too_short),
       "invalid length 2, expected struct KnowledgeDecision with 3 elements", 119, ""},
      {"a decision of four texts", knowledge("[]", "[]", R"([["d","f","r","x"]])"), "trailing characters",
       124, "invalid length 4, expected fewer elements in array"},
      {"a decision as a number", knowledge("[]", "[]", "[7]"),
       "invalid type: integer `7`, expected struct KnowledgeDecision", 111, ""},
      // Propositions, their truth and evidence.
      {"a proposition without evidence",
       knowledge(R"([{"id":"p","subjectId":"s","statement":"x","truth":"true","basis":)" + kBasis + "}]"),
       "missing field `evidence`", 170, ""},
      {"evidence null", knowledge(proposition(R"("true")", "null")),
       "invalid type: null, expected struct KnowledgeEvidence", 185, ""},
      {"a truth of True", knowledge(proposition(R"("True")", kNote)),
       "unknown variant `True`, expected one of `true`, `false`, `unknown`", 138, ""},
      {"a truth of the boolean true", knowledge(proposition("true", kNote)), "expected value", 133,
       "invalid type: boolean `true`, expected string or map"},
      {"a truth object with a value", knowledge(proposition(R"({"unknown":1})", kNote)),
       "invalid type: integer `1`, expected unit", 144, ""},
      {"a proposition of five elements", knowledge(R"([["p","s","x","true",)" + kBasis + "]]"),
       "invalid length 5, expected struct CanonProposition with 6 elements", 125, ""},
      {"a proposition of seven elements", knowledge(R"([["p","s","x","true",)" + kBasis + R"(,{},1]])"),
       "trailing characters", 129, "invalid length 7, expected fewer elements in array"},
      {"evidence of three elements", evidence_of(R"(["n",null,1])"), "trailing characters", 192,
       "invalid length 3, expected fewer elements in array"},
      // A key given twice: the text refuses it, a parsed value keeps the later value.
      {"a note given twice", evidence_of(R"({"note":null,"note":"x"})"), "duplicate field `note`", 200, "ok"},
      {"a passage as text", evidence_of(R"({"passage":"p"})"),
       "invalid type: string \"p\", expected struct KnowledgePassage", 195, ""},
      {"a passage of three texts", evidence_of(R"({"passage":["b","s","n"]})"),
       "invalid length 3, expected struct KnowledgePassage with 5 elements", 205, ""},
      {"a passage without its quote",
       evidence_of(R"({"passage":{"bookId":"b","sectionId":"s","nodeId":"n"}})"), "missing field `quote`",
       235, ""},
      {"a null quote", evidence_of(R"({"passage":["b","s","n",null]})"),
       "invalid type: null, expected a string", 209, ""},
      {"a selection as text", evidence_of(R"({"passage":["b","s","n","q","x"]})"),
       "invalid type: string \"x\", expected struct KnowledgeSelection", 212, ""},
      {"a selection of one element", evidence_of(R"({"passage":["b","s","n","q",["q"]]})"),
       "invalid length 1, expected struct KnowledgeSelection with 2 elements", 214, ""},
      {"a negative quote offset", evidence_of(R"({"passage":["b","s","n","q",["q",-1]]})"),
       "invalid value: integer `-1`, expected usize", 216, ""},
      // Knowledge records and bases.
      {"a record of five elements", knowledge("[]", R"([["k","belief","c","p","learn"]])"),
       "invalid length 6, expected struct KnowledgeRecord with 8 elements", 125, ""},
      {"a record kind of Belief", knowledge("[]", R"([{"id":"k","kind":"Belief"}])"),
       "unknown variant `Belief`, expected one of `knowledge`, `belief`, `disclosure`", 120, ""},
      {"a characterId null then given",
       knowledge("[]", R"([{"id":"k","characterId":null,"characterId":"c"}])"),
       "duplicate field `characterId`", 137, "missing field `kind`"},
      {"a basis as text", knowledge(R"([["p","s","x","true","day",{}]])"),
       "invalid type: string \"day\", expected internally tagged enum KnowledgeBasis", 107, ""},
      {"a basis of kind Day", knowledge(R"([["p","s","x","true",{"kind":"Day"},{}]])"),
       "unknown variant `Day`, expected one of `day`, `event`, `order`", 115, ""},
      {"an order basis without its section",
       knowledge(R"([["p","s","x","true",{"kind":"order","bookId":"b","eventId":"e"},{}]])"),
       "missing field `sectionId`", 145, ""},
      {"an order basis of one element", knowledge(R"([["p","s","x","true",["order","b"],{}]])"),
       "invalid length 1, expected struct variant KnowledgeBasis::Order with 2 elements", 115, ""},
      {"an empty basis array", knowledge(R"([["p","s","x","true",[],{}]])"), "missing field `kind`", 104, ""},
      {"a day past the safe integers",
       knowledge(R"([["p","s","x","true",{"kind":"day","day":9007199254740992},{"note":"n"}]])"),
       "A canon proposition needs a subject, statement, basis and source passage or author note.", 183, ""},
      // The changed fact and its values.
      {"a birth change of one element", review("change", R"(["birth","e"])"),
       "invalid length 1, expected struct variant ReviewFactChange::Birth with 2 elements", 133, ""},
      {"a rule change of two elements", review("change", R"(["rule","s","r"])"),
       "invalid length 2, expected struct variant ReviewFactChange::Rule with 3 elements", 136, ""},
      {"a change of kind Pin", review("change", R"({"kind":"Pin"})"),
       "unknown variant `Pin`, expected one of `birth`, `pin`, `rule`", 133, ""},
      {"a change with its kind twice", review("change", R"({"kind":"rule","kind":"rule"})"),
       "duplicate field `kind`", 141, "missing field `systemId`"},
      {"a null change", review("change", "null"),
       "invalid type: null, expected internally tagged enum ReviewFactChange", 124, ""},
      {"a birth day of 2.5", review("change", R"({"kind":"birth","entityId":"e","value":2.5})"),
       "invalid type: floating point `2.5`, expected i64", 163, ""},
      {"a rule number of null",
       review("change", R"({"kind":"rule","systemId":"s","ruleId":"r","value":null})"),
       "invalid type: null, expected f64", 176, ""},
      {"a pin point without y", review("change", R"({"kind":"pin","mapId":"m","pinId":"p","value":{"x":1}})"),
       "missing field `y`", 174, ""},
      {"a point of one number", review("change", R"(["pin","m","p",[1]])"),
       "invalid length 1, expected struct ReviewPoint with 2 elements", 139, ""},
      {"a before value of text", review("before", R"("5")"),
       "data did not match any variant of untagged enum ReviewFactValue", 164, ""},
      {"an after point without y", review("after", R"({"x":1})"),
       "data did not match any variant of untagged enum ReviewFactValue", 181, ""},
      // Drafts and accepted reviews, both forms.
      {"a draft without before",
       world(R"("changeReviewDrafts":[{"id":"d","worldId":"w","savedAt":"t",)"
             R"("change":{"kind":"birth","entityId":"e"}}])"),
       "missing field `before`", 154, ""},
      {"a draft of two elements", world(R"("changeReviewDrafts":[["d","w"]])"),
       "invalid length 3, expected struct ChangeReviewDraft with 11 elements", 84, ""},
      {"a draft of ten elements",
       world(
           R"("changeReviewDrafts":[["d","w",null,"t",{"kind":"birth","entityId":"e"},null,null,"l",[],null]])"),
       "invalid length 10, expected struct ChangeReviewDraft with 11 elements", 147, ""},
      {"an accepted review of nine elements",
       world(R"("changeReviews":[["r","w",null,"t",{"kind":"birth","entityId":"e"},null,null,"l",[]]])"),
       "invalid length 10, expected struct ChangeReviewRecord with 12 elements", 137, ""},
      {"an accepted review of thirteen elements",
       world(
           R"("changeReviews":[["r","w",null,"t",{"kind":"birth","entityId":"e"},null,null,"l",[],null,{},null,1]])"),
       "trailing characters", 151, "invalid length 13, expected fewer elements in array"},
      {"a saved draft read as an accepted review",
       world(
           R"("changeReviews":[{"id":"r","worldId":"w","savedAt":"t","change":{"kind":"birth","entityId":"e"},)"
           R"("before":null,"after":null,"targetLabel":"l","findings":[],"dismissals":{}}])"),
       "missing field `acceptedAt`", 224, ""},
      {"an accepted review as a number", world(R"("changeReviews":[5])"),
       "invalid type: integer `5`, expected struct ChangeReviewRecord", 71, ""},
      {"dismissals null", review("dismissals", "null"), "invalid type: null, expected a map", 228, ""},
      {"a dismissal of a number", review("dismissals", R"({"f":3})"),
       "invalid type: integer `3`, expected a string", 230, ""},
      {"common findings as text", review("commonFindings", R"("x")"),
       "invalid type: string \"x\", expected a sequence", 247, ""},
      {"two common findings of one id", review("commonFindings", "[" + saved("cf") + "," + saved("cf") + "]"),
       "Saved review evidence needs unique identities, exact owners and valid sources.", 491, ""},
      {"a common finding of class Coverage",
       review("commonFindings",
              "[" + std::string(R"({"classification":"Coverage","coverage":[],"detail":"d",)") +
                  R"("evidence":[],"id":"c","sourceKey":"k","title":"t","worldId":"w"}])"),
       "Saved review evidence needs unique identities, exact owners and valid sources.", 367, ""},
      // Review findings and their evidence.
      {"a finding of two texts", review("findings", R"([["f","c"]])"),
       "invalid length 3, expected struct ReviewFinding with 6 elements", 218, ""},
      {"a finding with null evidence",
       review("findings", R"([{"id":"f","classification":"c","title":"t","detail":"d","evidence":null}])"),
       "invalid type: null, expected a sequence", 280, ""},
      {"a finding of seven elements", review("findings", R"([["f","c",null,"t","d",[],1]])"),
       "trailing characters", 235, "invalid length 7, expected fewer elements in array"},
      {"evidence of a block kind Chapter",
       review("findings", finding(R"({"kind":"k","id":"i","label":"l","text":"t","nodeKind":"Chapter"})")),
       "Review evidence needs a supported manuscript block kind.", 342, ""},
      {"a reference that is not a manuscript's",
       review(
           "findings",
           finding(
               R"({"kind":"note","id":"i","nodeId":"n","nodeKind":"paragraph","label":"l",)"
               R"("text":"t","reference":{"entityId":"e","spans":[{"field":"runs","start":0,"end":1}]}})")),
       "Review references need an exact manuscript source and valid captured text ranges.", 434, ""},
      // Shared assistance decisions.
      {"a decision of six texts", world(R"("assistanceDecisions":[["a","w","series","s","f","r"]])"),
       "invalid length 6, expected struct WorldAssistanceDecision with 8 elements", 106, ""},
      {"a decision of nine elements",
       world(R"("assistanceDecisions":[["a","w","series","s","f","r","dismissed",null,1]])"),
       "trailing characters", 124, "invalid length 9, expected fewer elements in array"},
      {"decisions null", world(R"("assistanceDecisions":null)"), "invalid type: null, expected a sequence",
       79, ""},
      {"a decision without its reason",
       world(
           R"("assistanceDecisions":[{"id":"a","worldId":"w","scope":"series","scopeId":"s","findingId":"f",)"
           R"("decision":"dismissed"}])"),
       "missing field `reason`", 170, ""},
      {"an audit decision without its finding", decision("audit"),
       "A shared assistance decision needs unique IDs, exact owner, valid evidence, disposition and a "
       "reason.",
       183, ""},
      {"an audit decision with a null finding", decision("audit", R"(,"finding":null)"),
       "A shared assistance decision needs unique IDs, exact owner, valid evidence, disposition and a "
       "reason.",
       198, ""},
      {"a decision with a number for its finding", decision("series", R"(,"finding":5)"),
       "A shared assistance decision needs unique IDs, exact owner, valid evidence, disposition and a "
       "reason.",
       196, ""},
      {"a scope of Series", decision("Series"),
       "A shared assistance decision needs unique IDs, exact owner, valid evidence, disposition and a "
       "reason.",
       184, ""},
  };
  for (const Malformed& c : cases) {
    auto from_text = world_from_json_text(c.input);
    // A World that was read counts as the empty text. The expected text here holds at least a
    // position, so an input that is accepted by mistake fails under its name.
    EXPECT_EQ(from_text ? std::string() : from_text.error(),
              c.message + " at line 1 column " + std::to_string(c.column))
        << c.name;
    // A case may break the rules of a World but not the syntax of JSON, or there is no value for
    // the readers below. The ASSERT ends the whole test, leaving the later cases unread.
    auto value = json::parse(c.input);
    ASSERT_TRUE(value.ok()) << c.name << ": " << value.error();
    // An empty field takes the text road's message without its position, `ok` becomes the empty
    // text that stands for a World read, and other text is used as written. For the note given
    // twice, the text road expects the duplicate and the readers below expect no error.
    const std::string expected =
        c.value_message.empty() ? c.message : (c.value_message == "ok" ? std::string() : c.value_message);
    auto borrowed = deserialize_world_value_ref(*value);
    EXPECT_EQ(borrowed ? std::string() : borrowed.error(), expected) << c.name;
    // The owning reader gets a copy, because `value` is needed again by the readers after it.
    auto owned = deserialize_world_value(json::Value(*value));
    EXPECT_EQ(owned ? std::string() : owned.error(), expected) << c.name;
    // The World is wrapped under the key that the call names. The message must be the same as for
    // the bare World, with no mention of the wrapper.
    auto argument = world_command_argument(json::Value(json::Object{{"world", *value}}), "world");
    EXPECT_EQ(argument ? std::string() : argument.error(), expected) << c.name;
    json::UnknownKeyPointers unknown;
    auto tracked = deserialize_world_value_e(*value, unknown);
    EXPECT_EQ(tracked ? std::string() : tracked.error(), expected) << c.name;
  }
}

// An evidence item is read whole from its value, yet the tracked reading still names the keys it
// skips, inside a reviewed change and inside a saved draft alike.
TEST(WorldDocumentReviewErrors, TheTrackedReadingNamesTheKeysAnEvidenceItemSkips) {
  // Two keys that an evidence item does not know: `weight` holds an object of its own, and `a/b`
  // contains a slash, which a pointer has to escape.
  const std::string item = R"({"kind":"note","id":"i","label":"l","text":"t","weight":{"a":1},"a/b":0})";
  for (const char* list : {"changeReviews", "changeReviewDrafts"}) {
    // `list` also chooses the time key in `review`, so the same finding sits in a sound record on
    // both turns.
    auto value = json::parse(review("findings", finding(item), list));
    ASSERT_TRUE(value.ok());
    json::UnknownKeyPointers unknown;
    ASSERT_TRUE(deserialize_world_value_e(*value, unknown).ok()) << list;
    const std::string at = std::string("/") + list + "/0/findings/0/evidence/0/";
    // The slash in `a/b` is written `~1`, as JSON Pointer requires. The order is that of the key
    // bytes, `a` before `w`, although the item gives `weight` first. A skipped key yields one
    // pointer for its whole value, so the `a` inside `weight` is not listed.
    EXPECT_EQ(unknown.pointers(), (std::vector<std::string>{at + "a~1b", at + "weight"})) << list;
  }
}

}  // namespace
}  // namespace sorvel::model
