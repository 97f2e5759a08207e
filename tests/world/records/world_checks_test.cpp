// The checks a World read runs on its knowledge, its shared assistance decisions and its
// writing links once their records are read.
#include <gtest/gtest.h>

#include "json/text.hpp"
#include "model/world/knowledge/assistance_decisions.hpp"
#include "model/world/knowledge/knowledge_checks.hpp"
#include "model/world/building/writing_links.hpp"
#include "tests/world/records/paths.hpp"

namespace sorvel::model {
namespace {

using testing::message;
using testing::parsed;

// `object` with the members of `changes` (",\"key\":value..." or empty) put in place of its own.
std::string replaced(const std::string& object, const std::string& changes) {
  // Needed before the edit below: substr(1) on an empty string would throw std::out_of_range. It
  // also hands back the caller's text untouched, without a parse and rewrite.
  if (changes.empty()) return object;
  json::Value out = parsed(object);
  // The first character of `changes` is dropped whatever it is, so the leading comma is part of
  // the contract: `,"id":"p"` becomes `{"id":"p"}`.
  const json::Value put = parsed("{" + changes.substr(1) + "}");
  // A member is swapped whole, not merged: `,"evidence":{}` leaves no note behind. A key the
  // object lacks is added.
  for (const json::Member& m : put.as_object()) out.as_object().insert_or_assign(m.first, m.second);
  return json::write_compact(out);
}

// A knowledge text with one sound proposition, record and decision, each member replaceable.
std::string knowledge(const std::string& proposition = "", const std::string& record = "",
                      const std::string& decision = "") {
  // The three ids p, k and d differ and each object is sound by itself, so a refusal comes from
  // the member a row replaces. Changes go in by position: proposition, record, decision.
  return R"({"propositions":[)" +
         replaced(R"({"id":"p","subjectId":"s","statement":"The tower fell","truth":"true",)"
                  R"("basis":{"kind":"day","day":4},"evidence":{"note":"chapter 3"}})",
                  proposition) +
         R"(],"records":[)" +
         replaced(R"({"id":"k","kind":"belief","characterId":"c","propositionId":"p","action":"learn",)"
                  R"("truth":"false","basis":{"kind":"event","eventId":"e"},"evidence":{"note":"n"}})",
                  record) +
         R"(],"decisions":[)" + replaced(R"({"id":"d","findingId":"f","reason":"r"})", decision) + "]}";
}

// The text is parsed to a value first, so the errors of the reader carry no line or column.
std::string knowledge_error(const std::string& text) { return message(read_world_knowledge_d(parsed(text))); }

// Reading comes before checking, and ids are checked across the three lists before a decision's
// own members. With record id "p" and an empty decision reason, both at fault, the ids refusal is
// the one reported.
TEST(WorldKnowledgeCheck, PassesInOrder) {
  // There is one refusal text for each kind of record, whatever member is at fault: a blank
  // statement, empty evidence and a blank section in the basis all give `prop`.
  const std::string ids(kKnowledgeIdsRefused), prop(kPropositionRefused), rec(kKnowledgeRecordRefused),
      dec(kKnowledgeDecisionRefused);
  // Sound although the note is blank, because a passage can stand as evidence alone. "fell" starts
  // at unit 3 of "It fell". The reverse does not hold: a good note does not excuse a passage with
  // a blank node.
  const std::string passage =
      R"(,"evidence":{"note":" ","passage":{"bookId":"b","sectionId":"s","nodeId":"n",)"
      R"("quote":"fell","selection":{"paragraphText":"It fell","quoteOffset":3}}})";
  struct Row {
    const char* name;
    std::string text;
    // An empty string means the text is accepted; otherwise the whole message must match.
    std::string error;
  };
  // Ids are compared exactly, so "p" and "p " are two ids, while blankness counts Unicode spaces
  // such as U+3000. A disclosure needs a null character, not an empty one, and takes `reveal` but
  // not `use`; a belief cannot reveal. Truth may be null for `forget` but not for `learn`. Days
  // run to 2^53 - 1 either side of zero, the range in which a double holds each integer exactly.
  // The `decisions` list may be left out.
  const std::vector<Row> rows = {
      {"sound", knowledge(), ""},
      {"three empty lists", R"({"propositions":[],"records":[]})", ""},
      {"decision sharing a proposition's id", knowledge("", "", R"(,"id":"p")"), ids},
      {"id of ideographic spaces", knowledge("", R"(,"id":"\u3000\t")"), ids},
      {"ids differing by a trailing space", knowledge("", R"(,"id":"p ")"), ""},
      {"duplicate id beats a blank reason", knowledge("", R"(,"id":"p")", R"(,"reason":"")"), ids},
      {"blank statement", knowledge(R"(,"statement":" ")"), prop},
      {"proposition with empty evidence", knowledge(R"(,"evidence":{})"), prop},
      {"disclosure with a character",
       knowledge("", R"(,"kind":"disclosure","action":"reveal","characterId":"")"), rec},
      {"disclosure using", knowledge("", R"(,"kind":"disclosure","action":"use","characterId":null)"), rec},
      {"disclosure revealing", knowledge("", R"(,"kind":"disclosure","action":"reveal","characterId":null)"),
       ""},
      {"belief revealing", knowledge("", R"(,"action":"reveal")"), rec},
      {"knowledge of a blank character", knowledge("", R"(,"kind":"knowledge","characterId":"  ")"), rec},
      {"forget without truth", knowledge("", R"(,"action":"forget","truth":null)"), ""},
      {"learn without truth", knowledge("", R"(,"truth":null)"), rec},
      {"blank proposition id", knowledge("", R"(,"propositionId":"")"), rec},
      {"day at the safe limit", knowledge("", R"(,"basis":{"kind":"day","day":9007199254740991})"), ""},
      {"day past it", knowledge("", R"(,"basis":{"kind":"day","day":9007199254740992})"), rec},
      {"day at the negative limit", knowledge("", R"(,"basis":{"kind":"day","day":-9007199254740991})"), ""},
      {"day past the negative limit", knowledge("", R"(,"basis":{"kind":"day","day":-9007199254740992})"),
       rec},
      {"order basis without a section", knowledge(R"(,"basis":["order","b"," "])"), prop},
      {"passage with a blank note", knowledge("", passage), ""},
      {"passage with a blank node and a note",
       knowledge(
           "",
           R"(,"evidence":{"note":"n","passage":{"bookId":"b","sectionId":"s","nodeId":"","quote":"q"}})"),
       rec},
      {"blank finding id", knowledge("", "", R"(,"findingId":"")"), dec},
      {"a reading error first", R"({"propositions":[],"records":[{"id":"k"}]})", "missing field `kind`"},
  };
  for (const Row& row : rows) EXPECT_EQ(knowledge_error(row.text), row.error) << row.name;

  // A default value reads as success holding nothing, which differs from both an error and a
  // knowledge of empty lists. The message alone could not show that, so the result is looked into
  // here.
  auto none = read_world_knowledge_d(json::Value());
  ASSERT_TRUE(none.ok());
  EXPECT_FALSE(none.value());
}

TEST(WorldKnowledgeCheck, SelectionsCountUtf16Units) {
  // Calls the check directly on a built struct, with no JSON reader in between. No note is set, so
  // the outcome rests on the passage.
  auto evidence = [](const char* paragraph, std::uint64_t offset, const char* quote) {
    KnowledgeEvidence e;
    e.passage = KnowledgePassage{"b", "s", "n", quote, KnowledgeSelection{paragraph, offset}};
    return knowledge_evidence_is_valid(e);
  };
  EXPECT_TRUE(evidence("It fell", 3, "fell"));  // ends with the paragraph
  // 4 + 4 = 8 runs past the 7 units of the paragraph.
  EXPECT_FALSE(evidence("It fell", 4, "fell"));
  // The range fits here, so it is the comparison of the text that must refuse.
  EXPECT_FALSE(evidence("It fell", 3, "fall"));
  // The emoji counts two units, so the quote starts at 3, not 2.
  EXPECT_TRUE(evidence("\xF0\x9F\x98\x80 a b", 3, "a"));
  // Unit 2 is the space after the emoji. Counting code points would wrongly find "a" here.
  EXPECT_FALSE(evidence("\xF0\x9F\x98\x80 a b", 2, "a"));
  // Adding the quote's length of 4 to this offset would wrap round to 3 and seem to fit, so the
  // range test must not rely on that sum.
  EXPECT_FALSE(evidence("It fell", UINT64_MAX, "fell"));
  // The accented letter is two bytes but one unit, so "now" starts at 4; counted in bytes it would
  // start at 5.
  EXPECT_TRUE(evidence("Wh\xC3\xA9 now", 4, "now"));
}

// A decision of World `w` on finding `f1`, with a sound finding of its own.
std::string decision(const std::string& members, bool with_finding = true) {
  // Its id and book repeat the decision's `findingId` and `scopeId`. Changing either on the
  // decision alone therefore makes the two disagree. The leading comma lets it follow the last
  // member below.
  const std::string finding =
      R"(,"finding":{"id":"f1","worldId":"w","bookId":"b1","sourceKey":"k","title":"t","detail":"d",)"
      R"("classification":"coverage","coverage":[],"evidence":[]})";
  // The object is left open until the finding is added or skipped, and only then closed and given
  // its changes.
  return replaced(R"({"id":"d1","worldId":"w","scope":"audit","scopeId":"b1","findingId":"f1","reason":"r",)"
                  R"("decision":"dismissed")" +
                      (with_finding ? finding : "") + "}",
                  members);
}

std::string decisions_error(const std::string& list) {
  return message(read_assistance_decisions(parsed(list)));
}

// An audit needs a finding that belongs to the book in `scopeId`; a series may have none, a null
// one, or one from another book. Where a finding is given to an audit, its id must equal
// `findingId`.
TEST(AssistanceDecisionCheck, Rules) {
  const std::string refused(kAssistanceDecisionRefused);
  struct Row {
    const char* name;
    std::string list;
    std::string error;
  };
  // Decision ids are unique in the list, but two decisions may share a finding. `Dismissed` and
  // the scope `book` get the refusal text rather than an unknown variant error, so they pass the
  // reader and fall to the check. A reason may have spaces around its words but not be spaces
  // alone.
  const std::vector<Row> rows = {
      {"empty", "[]", ""},
      {"audit with its finding", "[" + decision("") + "]", ""},
      {"reason of one space", "[" + decision(R"(,"reason":" ")") + "]", refused},
      {"reason with words in spaces", "[" + decision(R"(,"reason":"  kept  ")") + "]", ""},
      {"Dismissed", "[" + decision(R"(,"decision":"Dismissed")") + "]", refused},
      {"another scope", "[" + decision(R"(,"scope":"book")") + "]", refused},
      {"series without finding", "[" + decision(R"(,"scope":"series")", false) + "]", ""},
      {"audit without finding", "[" + decision("", false) + "]", refused},
      {"audit with a null finding", "[" + decision(R"(,"finding":null)", false) + "]", refused},
      {"series with a null finding", "[" + decision(R"(,"scope":"series","finding":null)", false) + "]", ""},
      {"audit of another book", "[" + decision(R"(,"scopeId":"b2")") + "]", refused},
      {"series of another book", "[" + decision(R"(,"scope":"series","scopeId":"b2")") + "]", ""},
      {"finding of another id", "[" + decision(R"(,"findingId":"f2")") + "]", refused},
      {"same id twice", "[" + decision("") + "," + decision(R"(,"reason":"other")") + "]", refused},
      {"same finding, two ids", "[" + decision("") + "," + decision(R"(,"id":"d2")") + "]", ""},
      {"blank world", "[" + decision(R"(,"worldId":"")", false) + "]", refused},
      {"null list", "null", "invalid type: null, expected a sequence"},
      {"a reading error first", R"([{"id":"d"}])", "missing field `worldId`"},
  };
  for (const Row& row : rows) EXPECT_EQ(decisions_error(row.list), row.error) << row.name;

  // The same reader takes JSON text, whose errors carry their place.
  // The check runs once the list has been read, so its place is the list's end.
  const std::string unfound = "[" + decision("", false) + "]";
  // The text is one line, so the column of its closing bracket, counted from 1, equals its size.
  EXPECT_EQ(message(read_assistance_decisions(unfound)),
            refused + " at line 1 column " + std::to_string(unfound.size()));
  EXPECT_EQ(message(read_assistance_decisions("[]")), "");
  // The column is that of the last letter of `null`: one space and four letters make 5.
  EXPECT_EQ(message(read_assistance_decisions(" null")), "invalid type: null, expected a sequence at line 1 column 5");
}

std::string links_error(const std::string& list) { return message(read_writing_links_d(parsed(list))); }

TEST(WritingLinkCheck, Rules) {
  // `book` covers a blank or repeated book id, `rule` a fault inside a rule or a rule id used
  // twice.
  const std::string book(kWritingLinkBookRefused), rule(kWritingLinkRuleRefused);
  // The arguments are pasted in unescaped, so they must already be valid inside a JSON string.
  auto prefs = [](const char* book_id, const std::string& rules) {
    return std::string(R"({"bookId":")") + book_id + R"(","mode":"suggest","rules":[)" + rules + "]}";
  };
  // `more` starts with a comma, as in the helpers above. Without it the rule has no section, which
  // is allowed, unlike an empty one.
  auto r = [](const char* id, const std::string& more = "") {
    return std::string(R"({"id":")") + id + R"(","phrase":"Tower","entityId":"e")" + more + "}";
  };
  struct Row {
    const char* name;
    std::string list;
    std::string error;
  };
  // Rule ids are unique over the whole list, not within one book, while book ids are compared with
  // case. The row with a blank rule id and a later repeat of book "a" expects `rule`, so books
  // must not all be checked ahead of the rules.
  const std::vector<Row> rows = {
      {"empty", "[]", ""},
      {"no rules", "[" + prefs("b", "") + "]", ""},
      {"two records for one book", "[" + prefs("b", "") + "," + prefs("b", "") + "]", book},
      {"books differing in case", "[" + prefs("b", "") + "," + prefs("B", "") + "]", ""},
      {"blank book", "[" + prefs(" ", "") + "]", book},
      {"one rule id under two books", "[" + prefs("a", r("x")) + "," + prefs("b", r("x")) + "]", rule},
      {"rule without a section", "[" + prefs("a", r("x")) + "]", ""},
      {"empty section", "[" + prefs("a", r("x", R"(,"sectionId":"")")) + "]", rule},
      {"phrase of a no-break space", "[" + prefs("a", R"({"id":"x","phrase":"\u00a0","entityId":"e"})") + "]",
       rule},
      {"bad rule before a repeated book", "[" + prefs("a", r("")) + "," + prefs("a", "") + "]", rule},
      {"a reading error first", R"([{"bookId":"a","mode":"Automatic","rules":[]}])",
       "unknown variant `Automatic`, expected one of `automatic`, `suggest`, `off`"},
  };
  for (const Row& row : rows) EXPECT_EQ(links_error(row.list), row.error) << row.name;
}

}  // namespace
}  // namespace sorvel::model
