// Saved review evidence: the findings a change review keeps under `commonFindings`, checked as
// the JSON values they are stored as.
#include "model/world/knowledge/saved_evidence.hpp"

#include <gtest/gtest.h>

#include "json/text.hpp"
#include "tests/records/cases.hpp"
#include "tests/world/records/paths.hpp"

namespace sorvel::model {
namespace {

// The rows below expect this one text for a refusal, whichever rule was broken, so the message
// cannot tell one rule from another. A refused row therefore has to differ from an accepted value
// in as little as possible, or it may pass for another reason than its name gives.
const char* kRefused = "Saved review evidence needs unique identities, exact owners and valid sources.";

using testing::message;
using testing::parsed;

// A sound finding of World `w` with one piece of evidence on a map.
json::Value finding(const char* id = "f1") {
  // The finding and its fact both name World `w`, because a fact has to belong to the World of its
  // finding. The empty string in `coverage` is accepted, and `extra` stands for the unknown keys
  // that have to survive a read and a write in the change review test.
  json::Value f =
      parsed(R"({"worldId":"w","sourceKey":"k","title":"t","detail":"d","classification":"coverage",)"
             R"("coverage":["a",""],"evidence":[{"worldId":"w","label":"l","quote":"q","storedValue":"3",)"
             R"("target":{"kind":"map","mapId":"m"}}],"extra":{"kept":true}})");
  // The id goes in as a value and not as JSON text, so ids such as "a " or one holding a no-break
  // space need no quoting by the caller.
  f.as_object().insert_or_assign("id", json::Value(id));
  return f;
}

// Takes the value by copy, so the finding passed in stays as it was. The member is JSON text and
// is parsed: "3" gives a number, while a string has to bring its own quotes, as in
// R"("Coverage")". A key already there is replaced, otherwise it is added.
json::Value with(json::Value v, std::string_view key, std::string_view member_json) {
  v.as_object().insert_or_assign(std::string(key), parsed(member_json));
  return v;
}

// Removes the key instead of setting it to null, since the check tells the two apart: a finding
// without `inputs` passes, one with `inputs` null does not.
json::Value without(json::Value v, std::string_view key) {
  v.as_object().erase(key);
  return v;
}

// Gives the empty text when the whole list passes, otherwise the refusal, so that a row can
// compare both outcomes with one EXPECT_EQ.
std::string checked(const std::vector<json::Value>& findings) {
  return message(check_saved_review_evidence(findings));
}

// One fact as the only evidence of a sound finding.
std::string with_fact(std::string_view fact) {
  // The fact is JSON text and becomes the one element of a new `evidence` array, which replaces
  // the sound fact of finding(). The rest of the finding stays valid, so a refusal must come from
  // the fact.
  return checked({with(finding(), "evidence", "[" + std::string(fact) + "]")});
}

TEST(SavedReviewEvidence, IdentitiesAndOwners) {
  // A row holds a whole list and not one finding, because uniqueness of ids can be seen only
  // across the list.
  struct Row {
    const char* name;
    std::vector<json::Value> findings;
    bool passes;
  };
  // Ids are compared exactly: "a" stands beside "A" and beside "a ", but not beside a second "a".
  // Blankness is judged more widely, as a space with a no-break space counts as blank. `coverage`
  // and `evidence` have to be present but may be empty, `inputs` may be absent but not null, and
  // `bookId` is not checked here, so even the number 7 passes.
  const std::vector<Row> rows = {
      {"none", {}, true},
      {"one", {finding()}, true},
      {"ids differing in case", {finding("a"), finding("A")}, true},
      {"ids differing by a trailing space", {finding("a"), finding("a ")}, true},
      {"the same id twice", {finding("a"), finding("a")}, false},
      {"a blank id", {finding(" \u00a0")}, false},
      {"an id of a number", {with(finding(), "id", "3")}, false},
      {"no world", {without(finding(), "worldId")}, false},
      {"a blank title", {with(finding(), "title", R"("  ")")}, false},
      {"no source key", {without(finding(), "sourceKey")}, false},
      {"a capital classification", {with(finding(), "classification", R"("Coverage")")}, false},
      {"a calculation", {with(finding(), "classification", R"("calculation")")}, true},
      {"no coverage", {without(finding(), "coverage")}, false},
      {"empty coverage", {with(finding(), "coverage", "[]")}, true},
      {"coverage of a number", {with(finding(), "coverage", R"(["a",1])")}, false},
      {"inputs null", {with(finding(), "inputs", "null")}, false},
      {"valid inputs", {with(finding(), "inputs", R"([{"label":"pace","value":"4","assumed":true}])")}, true},
      {"an input of another label", {with(finding(), "inputs", R"([{"label":"speed","value":"4"}])")}, false},
      {"an input assumed as text",
       {with(finding(), "inputs", R"([{"label":"dates","value":"4","assumed":"y"}])")},
       false},
      {"no evidence", {without(finding(), "evidence")}, false},
      {"empty evidence", {with(finding(), "evidence", "[]")}, true},
      {"any book", {with(finding(), "bookId", "7")}, true},
      {"a finding of a number", {json::Value(3)}, false},
      {"the second of two identical", {finding(), finding()}, false},
  };
  // The name is attached to each comparison because the refusal text is the same for every refused
  // row and would not show which one failed.
  for (const Row& row : rows) {
    EXPECT_EQ(checked(row.findings), row.passes ? "" : kRefused) << row.name;
  }
}

// The two checks the evidence readers call: an empty list passes, and one item that fails makes
// the whole list fail.
TEST(SavedReviewEvidence, TheFactAndInputChecksAnswerForTheWholeList) {
  const json::Value fact = parsed(
      R"({"worldId":"w","label":"l","quote":"q","storedValue":"3","target":{"kind":"pin","mapId":"m","pinId":"p"}})");
  // Differs from the fact above in `pinId` alone, so the blank pin must be what gets it refused.
  const json::Value blank_pin = parsed(
      R"({"worldId":"w","label":"l","quote":"q","storedValue":"3","target":{"kind":"pin","mapId":"m","pinId":"  "}})");
  EXPECT_TRUE(check_evidence_facts({}, "w"));
  EXPECT_TRUE(check_evidence_facts({fact, fact}, "w"));
  // The World id is compared letter for letter: the fact names `w` and the caller asks for `W`.
  EXPECT_FALSE(check_evidence_facts({fact}, "W"));
  // The sound fact stands first, so a check that stopped after its first item would wrongly pass
  // this list.
  EXPECT_FALSE(check_evidence_facts({fact, blank_pin}, "w"));

  // The value "4 km/h" shows that an input's value is free text, not a number.
  const json::Value input = parsed(R"({"label":"pace","value":"4 km/h","assumed":false})");
  EXPECT_TRUE(check_evidence_inputs({}));
  // An empty value is accepted, and so is an input without `assumed`.
  EXPECT_TRUE(check_evidence_inputs({input, parsed(R"({"label":"calibration","value":""})")}));
  EXPECT_FALSE(check_evidence_inputs({input, parsed(R"({"label":"speed","value":"4"})")}));
  EXPECT_FALSE(check_evidence_inputs({parsed(R"({"label":"pace","value":"4","assumed":"yes"})")}));
  // Null does not count as absent: once `assumed` is present it has to be true or false.
  EXPECT_FALSE(check_evidence_inputs({parsed(R"({"label":"pace","value":"4","assumed":null})")}));
}

TEST(SavedReviewEvidence, FactsNameTheirWorldAndTarget) {
  struct Row {
    const char* name;
    const char* fact;
    bool passes;
  };
  // A stored value is JSON kept inside a JSON string. Wrapping the text in a Value and writing it
  // gives the quoted, escaped literal that can be put straight after "storedValue":. The span from
  // 0 to 3 covers "Ana" in "Ana met Bo".
  const std::string mention_value = json::write_compact(
      json::Value(std::string(R"({"text":"Ana met Bo","spans":[{"field":"runs","start":0,"end":3}]})")));
  // `storedValue` has to hold exactly one JSON document: "[3]" followed by white space passes, "{"
  // and "3 x" do not. `firstVisibleIn` may be absent, but when present it has to be an integer of
  // at least 1: 0, null, 1.0 and 2^53 are all refused. The keys a target needs depend on its kind,
  // and for an entity also on `field`: "field" needs a `fieldName`, "name" does not.
  const std::vector<Row> rows = {
      {"another World",
       R"({"worldId":"x","label":"l","quote":"q","storedValue":"3","target":{"kind":"map","mapId":"m"}})",
       false},
      {"no label", R"({"worldId":"w","quote":"q","storedValue":"3","target":{"kind":"map","mapId":"m"}})",
       false},
      {"a stored value that is no JSON",
       R"({"worldId":"w","label":"l","quote":"q","storedValue":"{","target":{"kind":"map","mapId":"m"}})",
       false},
      {"first visible in 1",
       R"({"worldId":"w","label":"l","quote":"q","storedValue":"3","firstVisibleIn":1,"target":{"kind":"map","mapId":"m"}})",
       true},
      {"first visible in 0",
       R"({"worldId":"w","label":"l","quote":"q","storedValue":"3","firstVisibleIn":0,"target":{"kind":"map","mapId":"m"}})",
       false},
      {"first visible in null",
       R"({"worldId":"w","label":"l","quote":"q","storedValue":"3","firstVisibleIn":null,"target":{"kind":"map","mapId":"m"}})",
       false},
      {"first visible in beyond 2^53",
       R"({"worldId":"w","label":"l","quote":"q","storedValue":"3","firstVisibleIn":9007199254740992,"target":{"kind":"map","mapId":"m"}})",
       false},
      {"a World id in another letter case",
       R"({"worldId":"W","label":"l","quote":"q","storedValue":"3","target":{"kind":"map","mapId":"m"}})",
       false},
      {"a stored value followed by other text",
       R"({"worldId":"w","label":"l","quote":"q","storedValue":"3 x","target":{"kind":"map","mapId":"m"}})",
       false},
      {"a stored value followed by white space",
       R"({"worldId":"w","label":"l","quote":"q","storedValue":"[3] \n","target":{"kind":"map","mapId":"m"}})",
       true},
      {"first visible in 1.0",
       R"({"worldId":"w","label":"l","quote":"q","storedValue":"3","firstVisibleIn":1.0,"target":{"kind":"map","mapId":"m"}})",
       false},
      {"a target kind in capitals",
       R"({"worldId":"w","label":"l","quote":"q","storedValue":"3","target":{"kind":"Map","mapId":"m"}})",
       false},
      {"an entity's fields",
       R"({"worldId":"w","label":"l","quote":"q","storedValue":"3","target":{"kind":"entity","entityId":"e","field":"fields","fieldName":"rank"}})",
       false},
      {"no target", R"({"worldId":"w","label":"l","quote":"q","storedValue":"3"})", false},
      {"a target of another kind",
       R"({"worldId":"w","label":"l","quote":"q","storedValue":"3","target":{"kind":"moon"}})", false},
      {"a pin without its pin",
       R"({"worldId":"w","label":"l","quote":"q","storedValue":"3","target":{"kind":"pin","mapId":"m"}})",
       false},
      {"a rule with a blank rule",
       R"({"worldId":"w","label":"l","quote":"q","storedValue":"3","target":{"kind":"rule","systemId":"s","ruleId":" "}})",
       false},
      {"a block of a song",
       R"({"worldId":"w","label":"l","quote":"q","storedValue":"3","target":{"kind":"block","bookId":"b","sectionId":"s","nodeId":"n","nodeKind":"Song"}})",
       true},
      {"a block of a paragraph",
       R"({"worldId":"w","label":"l","quote":"q","storedValue":"3","target":{"kind":"block","bookId":"b","sectionId":"s","nodeId":"n","nodeKind":"paragraph"}})",
       false},
      {"an entity's name",
       R"({"worldId":"w","label":"l","quote":"q","storedValue":"3","target":{"kind":"entity","entityId":"e","field":"name"}})",
       true},
      {"an entity's named field",
       R"({"worldId":"w","label":"l","quote":"q","storedValue":"3","target":{"kind":"entity","entityId":"e","field":"field","fieldName":"rank"}})",
       true},
      {"an entity's field without its name",
       R"({"worldId":"w","label":"l","quote":"q","storedValue":"3","target":{"kind":"entity","entityId":"e","field":"field"}})",
       false},
      {"an entity's colour",
       R"({"worldId":"w","label":"l","quote":"q","storedValue":"3","target":{"kind":"entity","entityId":"e","field":"colour"}})",
       false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(with_fact(row.fact), row.passes ? "" : kRefused) << row.name;
  }

  // A mention: its stored value holds the captured text and the spans naming the entity in it.
  const auto mention = [&](const std::string& quote, const std::string& stored) {
    // The quote is placed between quotation marks as it is, so it must hold nothing that needs
    // escaping. The stored value comes in already quoted, which is why no marks are added around
    // it.
    return R"({"worldId":"w","label":"l","quote":")" + quote + R"(","storedValue":)" + stored +
           R"(,"target":{"kind":"mention","bookId":"b","sectionId":"s","nodeId":"n","entityId":"e","nodeKind":"paragraph"}})";
  };
  // The quote has to occur in the captured text but need not touch a span: "met Bo" runs from 4 to
  // 10, while the one span ends at 3.
  EXPECT_EQ(with_fact(mention("met Bo", mention_value)), "");
  EXPECT_EQ(with_fact(mention("met Cy", mention_value)), kRefused);
  EXPECT_EQ(with_fact(mention("  ", mention_value)), kRefused);
  // "Ana" has three characters, so an end of 4 lies one past the text. The quote itself does
  // occur, which leaves the span as the cause of the refusal.
  const std::string past_end = json::write_compact(
      json::Value(std::string(R"({"text":"Ana","spans":[{"field":"runs","start":0,"end":4}]})")));
  EXPECT_EQ(with_fact(mention("Ana", past_end)), kRefused);
  // This span fits the text exactly, so the refusal comes from its extra key `w`. A span takes no
  // unknown keys, unlike the finding around it.
  const std::string odd_span = json::write_compact(
      json::Value(std::string(R"({"text":"Ana","spans":[{"field":"runs","start":0,"end":3,"w":1}]})")));
  EXPECT_EQ(with_fact(mention("Ana", odd_span)), kRefused);
  // The kind's own rule is judged before its identifying keys: a mention without its entry, or
  // with a blank one, is refused there too.
  for (const char* entity : {R"(,"entityId":" ")", ""}) {
    // The second variant drops the key altogether, because the comma before it is part of the
    // inserted text. The trace shows which of the two variants failed.
    SCOPED_TRACE(entity);
    EXPECT_EQ(with_fact(R"({"worldId":"w","label":"l","quote":"met Bo","storedValue":)" + mention_value +
                        R"(,"target":{"kind":"mention","bookId":"b","sectionId":"s","nodeId":"n")" + entity +
                        R"(,"nodeKind":"paragraph"}})"),
              kRefused);
  }
}

TEST(SavedReviewEvidence, OwnerScope) {
  // World `w` and finding `f1` are the defaults of finding(), so the cases below can vary the
  // book, the scope and the finding id one at a time.
  WorldAssistanceDecision audit;
  audit.world_id = "w";
  audit.scope = "audit";
  audit.scope_id = "book-1";
  audit.finding_id = "f1";
  // A finding without a `bookId` belongs to no book and so cannot match a decision scoped to
  // `book-1`.
  EXPECT_FALSE(finding_matches_decision(finding(), audit));
  EXPECT_TRUE(finding_matches_decision(with(finding(), "bookId", R"("book-1")"), audit));
  EXPECT_FALSE(finding_matches_decision(with(finding(), "bookId", R"("book-2")"), audit));
  // A series-wide decision does not read the book; a finding that is no object fails at once.
  WorldAssistanceDecision series = audit;
  // The copy keeps `book-1` as its scope id, yet a finding of `book-2` matches, which shows that
  // the scope word decides whether the book is compared.
  series.scope = "series";
  EXPECT_TRUE(finding_matches_decision(with(finding(), "bookId", R"("book-2")"), series));
  EXPECT_FALSE(finding_matches_decision(json::Value("f1"), series));
  // Changed after `series` was copied, so it affects the last case alone. The book matches again
  // there, and the finding id is the one difference left.
  audit.finding_id = "f2";
  EXPECT_FALSE(finding_matches_decision(with(finding(), "bookId", R"("book-1")"), audit));
}

TEST(SavedReviewEvidence, GuardsTheChangeReviewRead) {
  // Ends right after the `commonFindings` key, so that each case appends the value to test and the
  // closing brace.
  const std::string head =
      R"({"id":"r","worldId":"w","acceptedAt":"t","change":{"kind":"birth","entityId":"e","value":null},)"
      R"("before":null,"after":null,"targetLabel":"x","findings":[],"dismissals":{},"commonFindings":)";
  // The written form serves as input and also as the expected output further down, so any change
  // made by the read would show.
  const std::string one = json::write_compact(finding());
  EXPECT_EQ(testing::value_error<ChangeReviewRecord>(head + "[]}"), "");
  EXPECT_EQ(testing::value_error<ChangeReviewRecord>(head + "[" + one + "]}"), "");
  // The finding is sound by itself and is refused here because its id comes twice, which shows
  // that the record's read applies the rule over the whole list.
  EXPECT_EQ(testing::value_error<ChangeReviewRecord>(head + "[" + one + "," + one + "]}"), kRefused);
  EXPECT_EQ(testing::value_error<ChangeReviewRecord>(head + R"([{"id":"f1"}]})"), kRefused);
  // Null is accepted in the place of the list and does not reach the check as a fault.
  EXPECT_EQ(testing::value_error<ChangeReviewRecord>(head + "null}"), "");

  // Kept as stored, unknown keys included.
  const ChangeReviewRecord r = testing::value_read<ChangeReviewRecord>(head + "[" + one + "]}");
  // Has to stop the test on failure, because the next line dereferences the list.
  ASSERT_TRUE(r.common_findings);
  EXPECT_EQ(json::write_compact(r.common_findings->at(0)), one);
  testing::expect_round_trip(r);
  // The list is emptied but stays set, and it has to be written as [] instead of being left out.
  // Otherwise an empty list could not be told from an absent one after a save.
  ChangeReviewRecord emptied = r;
  emptied.common_findings->clear();
  EXPECT_NE(json::write_compact(emptied).find(R"("commonFindings":[])"), std::string::npos);
}

}  // namespace
}  // namespace sorvel::model
