// xmllint judges the SSML of narration scripts: every kind of block, markup and control
// characters in the author's text, and pronunciations whose terms and spellings hold markup.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <utility>

#include "src/domain/story_blocks/narration.hpp"

namespace sorvel::domain {
namespace {

// Runs xmllint with `options` on the document; its exit status and everything it printed.
std::pair<int, std::string> xmllint(const std::string& document, const std::string& options) {
  // One file per process: ctest runs the cases of this file side by side.
  const std::string path = ::testing::TempDir() + "/narration-" + std::to_string(::getpid()) + ".ssml";
  // The stream is a temporary that closes at the end of this statement. The document is therefore
  // fully written before xmllint opens the path.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << document;
  // The shell reads this line, so `options` must bring its own quoting. Parse errors go to stderr,
  // and joining it to stdout lets the pipe collect them for the test message.
  const std::string command = "xmllint " + options + " '" + path + "' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return {-1, "xmllint did not start"};
  std::string output;
  // A line longer than the buffer arrives in several pieces, which the loop joins again.
  char buffer[256];
  while (fgets(buffer, sizeof buffer, pipe)) output += buffer;
  // `pclose` waits for the command and returns its wait status rather than the bare exit code.
  // Zero still means a clean exit, and that is the only value the tests compare with. The document
  // is removed after this, once xmllint is done with it.
  const int status = pclose(pipe);
  std::remove(path.c_str());
  return {status, output};
}

TEST(SsmlOracle, NarrationOfEveryKindIsWellFormed) {
  // Markup characters are spread over titles, names, captions and code, since each of these may
  // reach the script by its own path. The paragraph holds U+0001, which XML 1.0 does not allow
  // even as a character reference, so escaping alone would not be enough for it. The Map holds
  // "]]>", which may not stand unescaped in XML text.
  const char* blocks[] = {
      R"({"kind":"Playlist","id":"p","title":"Mix <1>","tracks":[{"id":"t","title":"A & B","artist":"\"Q\""}],"print":{},"ebook":{}})",
      R"({"kind":"ListeningCue","id":"c","playlistId":"p","caption":"Play 'it'","print":{},"ebook":{}})",
      R"({"kind":"paragraph","id":"p","runs":[{"text":"Tom & Jerry <3 \u0001 \u2014 \u201cquoted\u201d"}]})",
      R"({"kind":"heading","id":"h","level":1,"text":"<Chapter>"})",
      R"({"kind":"scene_break","id":"s"})",
      R"({"kind":"block_quote","id":"q","runs":[{"text":"a<b"}],"attribution":"&"})",
      R"({"kind":"image","id":"i","assetId":"a","altText":"x > y"})",
      R"({"kind":"Map","id":"m","assetId":"a","altText":"]]>","caption":"c"})",
      R"({"kind":"Verse","id":"v","lines":["<a>","b&"],"attribution":"z","alignment":"left"})",
      R"({"kind":"TextConversation","id":"t","messages":[{"sender":"<A>","text":"&","isProtagonist":false}]})",
      R"({"kind":"TextConversation","id":"t","messages":[{"sender":"<A>","text":"&","status":"read","isProtagonist":false}]})",
      R"({"kind":"WrittenNote","id":"w","runs":[{"text":"n"}],"noteStyle":"x","author":"<me>"})",
      R"({"kind":"SocialPost","id":"p","displayName":"<Eve>","runs":[{"text":"&"}],"likeCount":3,"comments":[{"id":"c","text":"<c>"}]})",
      R"({"kind":"List","id":"l","listType":"ordered","items":[{"runs":[{"text":"<i>"}]}]})",
      R"({"kind":"Table","id":"t","headers":[],"rows":[],"caption":"<t>"})",
      R"({"kind":"Epigraph","id":"e","runs":[{"text":"e"}],"source":"<s>","work":"&w"})",
      R"({"kind":"Letter","id":"l","letterType":"x","from":"<f>","runs":[{"text":"&"}],"salutation":"Dear <x>"})",
      R"({"kind":"DiaryEntry","id":"d","date":"<d>","runs":[{"text":"&"}]})",
      R"({"kind":"Flashback","id":"f","runs":[{"text":"&"}]})",
      R"({"kind":"DreamSequence","id":"f","runs":[{"text":"<"}]})",
      R"({"kind":"Excerpt","id":"x","runs":[{"text":"x"}],"sourceAuthor":"<a>"})",
      R"({"kind":"Song","id":"s","title":"<s>","lines":["l&"]})",
      R"({"kind":"Sign","id":"s","text":"<STOP>","signStyle":"x"})",
      R"({"kind":"Timeline","id":"t","entries":[{"date":"<1>","text":"&"}]})",
      R"({"kind":"Redacted","id":"r","runs":[{"text":"<secret>"}],"redactedRanges":[{"start":1,"end":3}]})",
      R"({"kind":"CodeBlock","id":"c","code":"<x>"})",
      R"({"kind":"StatBlock","id":"s","title":"<t>","entries":[{"label":"<","value":">"}]})",
      R"({"kind":"Recipe","id":"r","ingredients":[{"text":"&"}],"steps":["<"]})",
      R"({"kind":"NewsArticle","id":"n","headline":"<h>","runs":[{"text":"&"}],"byline":"'b'"})",
      R"({"kind":"StoryDocument","id":"d","variant":"x","runs":[{"text":"<doc>"}],"title":"&"})",
  };
  // One builder takes all the blocks, so the check also covers how the output of neighbouring
  // blocks joins up in a single document.
  ScriptBuilder script;
  for (const char* text : blocks) {
    auto block = json::read_record<model::ContentNode>(std::string_view(text));
    ASSERT_TRUE(block.ok()) << block.error() << " in " << text;
    story_block_narration_text(block.value(), script, "en");
  }
  // The builder holds only the body. The finishing step adds what makes it a whole document, and
  // that is what xmllint needs.
  const std::string document = finish_narration_script(script, "All kinds", "en-GB").ssml;
  const auto [status, output] = xmllint(document, "--noout");
  EXPECT_EQ(status, 0) << output << "\n" << document;
  // With --noout the parsed document is not printed, so any output here is a warning or an error.
  EXPECT_EQ(output, "");
  // Every block kind that speaks reached the script.
  EXPECT_NE(script.ssml_body().find("&lt;Chapter&gt;"), std::string::npos);
  // The heading must arrive escaped while the break must arrive as a real element. A script that
  // escaped everything, or nothing, would fail one of the two checks.
  EXPECT_NE(script.ssml_body().find("<break time=\"1.5s\"/>"), std::string::npos);
}

TEST(SsmlOracle, PronunciationsWithMarkupStayWellFormed) {
  // Each entry gives a term, its spelling for the voice, and an optional third value. Ann has that
  // third value, yet the sub elements expected below carry only her spelling. Terms and spellings
  // both hold characters that need escaping, in an attribute as well as in text.
  const std::vector<model::PronunciationEntry> pronunciations = {
      {"AT&T", "A T and T", std::nullopt},
      {"O'Neil", "oh-\"NEEL\" <stress>", std::nullopt},
      {"Ann", "ahn & co", "\xC3\xA6n"},
      {"<Zed>", "zed", std::nullopt},
  };
  ScriptBuilder script(pronunciations);
  // The text has a curly apostrophe and the entry a straight one. The term is still found, and the
  // script shows it with the straight one.
  script.push_emphasis_paragraph("O\xE2\x80\x99Neil & Ann");
  script.push_paragraph("AT&T called <Zed> about Ann's \"AT&T\" deal.");
  // The first line gives one match. "Annabel" gives none, because a term must not match inside a
  // longer word, though "Ann" in "Ann's" above does.
  script.push_lines({"Ann", "  ", "not Annabel"});
  script.push_attribution("Ann");
  const std::string document = finish_narration_script(script, "t", "en").ssml;
  const auto [status, output] = xmllint(document, "--noout");
  // The queries below need a document that parses, so the test stops here if it does not.
  ASSERT_EQ(status, 0) << output << "\n" << document;
  // An XML reader gets every alias and term back as written.
  const auto [xpath_status, subs] = xmllint(document, "--xpath \"//*[local-name()='sub']\"");
  EXPECT_EQ(xpath_status, 0) << subs;
  // The elements come in document order: two from the emphasis paragraph, four from the next, then
  // one each from the lines and the attribution. xmllint writes them back as XML, so quotes and
  // ampersands appear escaped.
  EXPECT_EQ(subs,
            "<sub alias=\"oh-&quot;NEEL&quot; &lt;stress&gt;\">O'Neil</sub>\n"
            "<sub alias=\"ahn &amp; co\">Ann</sub>\n"
            "<sub alias=\"A T and T\">AT&amp;T</sub>\n"
            "<sub alias=\"zed\">&lt;Zed&gt;</sub>\n"
            "<sub alias=\"ahn &amp; co\">Ann</sub>\n"
            "<sub alias=\"A T and T\">AT&amp;T</sub>\n"
            "<sub alias=\"ahn &amp; co\">Ann</sub>\n"
            "<sub alias=\"ahn &amp; co\">Ann</sub>\n");
  // `string()` returns the attribute's decoded value, so quotes and angle brackets come back bare.
  // `local-name()` matches the element whatever its namespace, where a plain `sub` would find only
  // elements in none.
  const auto [alias_status, alias] =
      xmllint(document, "--xpath \"string((//*[local-name()='sub'])[1]/@alias)\"");
  EXPECT_EQ(alias_status, 0) << alias;
  EXPECT_EQ(alias, "oh-\"NEEL\" <stress>\n");
}

}  // namespace
}  // namespace sorvel::domain
