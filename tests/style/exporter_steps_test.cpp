// The exporters' small steps: HTML paragraphs, synthetic small capitals, quoted context and the
// review-copy team as a save tidies it.
#include "src/domain/style/exporter_steps.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "json/record.hpp"
#include "json/text.hpp"

namespace sorvel::domain {
namespace {

TEST(ExporterSteps, HtmlParagraphs) {
  // Each string becomes one paragraph closed by a newline, an empty string included. A line feed
  // turns into a break, while a carriage return and double quotes pass through. The input counts
  // as plain text, so an ampersand that already begins an entity is escaped again.
  std::string out;
  append_html_paragraphs({"Fish & <chips>", "line one\nline \"two\"\r", "", "&amp;"}, out);
  EXPECT_EQ(
      out,
      "<p>Fish &amp; &lt;chips&gt;</p>\n<p>line one<br/>line \"two\"\r</p>\n<p></p>\n<p>&amp;amp;</p>\n");
}

TEST(ExporterSteps, ContextIsQuotedUpToItsLimit) {
  std::string out;
  // The limit counts characters, not bytes: two characters are kept here although they take three
  // bytes in UTF-8. The return value tells a cut text from one that ended by itself.
  EXPECT_EQ(push_chars_limited("añb", 2, out), CharsAppended::reached_limit);
  EXPECT_EQ(out, "añ");
  out.clear();
  EXPECT_EQ(push_chars_limited("añb", 5, out), CharsAppended::text_ended);
  EXPECT_EQ(out, "añb");
  out.clear();
  // A byte that is not valid UTF-8 is replaced by the replacement character U+FFFD, whose three
  // bytes are expected below, so the output remains valid UTF-8.
  EXPECT_EQ(push_chars_limited("a\xff", 5, out), CharsAppended::text_ended);
  EXPECT_EQ(out, "a\xEF\xBF\xBD");
  out.clear();
  // With a limit of zero the limit is reported even for an empty text, so it is tested before the
  // end of the text.
  EXPECT_EQ(push_chars_limited("", 0, out), CharsAppended::reached_limit);
}

TEST(ExporterSteps, TeamMembersAreTidiedForTheSave) {
  // The second member's email consists of whitespace, with a no-break space among it, so that
  // member is dropped. The third and fourth have blank ids and are given new ones. "Invited" with
  // a capital is not a known state and falls back to "invited".
  auto members = json::read_text<std::vector<model::ArcTeamMember>>(
      R"([{"id":"m1","name":"Ann","email":" ann@example.org ","state":"sent"},)"
      R"({"id":"m2","name":"Blank","email":" \u00a0\t"},)"
      R"({"id":" ","name":"Cy","email":"cy@example.org","state":"Invited","note":""},)"
      R"(["","Di","di@example.org",null,null,"downloaded"]])");
  ASSERT_TRUE(members) << members.error();
  int made = 0;
  // The counter makes the calls visible: new-1 and new-2 go to the two kept members with blank
  // ids, in list order. A call made for the first member would shift the numbers.
  const auto kept = normalize_team_members(*members, [&] { return "new-" + std::to_string(++made); });
  ASSERT_EQ(kept.size(), 3u);
  EXPECT_EQ(kept[0].email, " ann@example.org ");  // kept untrimmed
  EXPECT_EQ(kept[0].state, "sent");
  EXPECT_EQ(kept[1].id, "new-1");
  EXPECT_EQ(kept[1].state, "invited");
  EXPECT_EQ(kept[1].note, "");
  EXPECT_EQ(kept[2].id, "new-2");
  EXPECT_EQ(kept[2].state, "downloaded");
  EXPECT_TRUE(normalize_team_members({}, [] { return std::string("x"); }).empty());
  // States match exactly: case, a trailing space or a shortened word make them unknown.
  for (const char* state : {"Sent", "sent ", "", "invite"})
    EXPECT_FALSE(is_known_arc_member_state(state)) << state;
  EXPECT_TRUE(is_known_arc_member_state("declined"));
  model::ArcTeamMember blank;
  // The em space U+2003 counts as blank too, so the test for emptiness goes beyond ASCII spaces.
  blank.email = "\u2003";
  EXPECT_FALSE(normalize_arc_team_member(blank, [] { return std::string("x"); }));
  blank.email = "e";
  // An id with text between spaces is not blank, so it is neither replaced nor trimmed, and the
  // whole record comes back unchanged.
  blank.id = " x ";
  blank.state = "declined";
  EXPECT_EQ(normalize_arc_team_member(blank, [] { return std::string("x"); }), blank);
  // "invited" is left out when written; an empty note is a value.
  EXPECT_EQ(json::write_compact(kept[1]), R"({"id":"new-1","name":"Cy","email":"cy@example.org","note":""})");
}

TEST(ExporterSteps, TeamRecordForms) {
  auto team = json::read_text<model::ArcTeam>(R"({"version":1})");
  ASSERT_TRUE(team) << team.error();
  // A record holding just the version equals a default-built team, which ties the default version
  // to 1.
  EXPECT_EQ(*team, model::ArcTeam{});
  EXPECT_EQ(json::write_compact(*team), R"({"version":1,"generation":0,"members":[]})");
  auto two = json::read_text<model::ArcTeamMember>(R"(["m","Ann"])");
  ASSERT_FALSE(two);
  // Errors from JSON text end with their place; it is cut off here before comparing.
  EXPECT_EQ(two.error().substr(0, two.error().find(" at line")),
            "invalid length 2, expected struct ArcTeamMember with 10 elements");
  auto state =
      json::read_value<model::ArcTeamMember>(json::parse(R"({"name":"A","email":"a@b","state":3})").value());
  ASSERT_FALSE(state);
  EXPECT_EQ(state.error(), "invalid type: integer `3`, expected a string");
}

}  // namespace
}  // namespace sorvel::domain
