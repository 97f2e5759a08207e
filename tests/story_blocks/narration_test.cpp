/*
 * Turns single story blocks into narration and compares the plain spoken text, with the SSML and
 * reading text looked at for pauses. `node` reads a block from JSON, `spoken` runs it through a
 * new ScriptBuilder, and the main table lists the expected words by kind. In that output a
 * paragraph ends with a blank line and a pause is a single line break. The last two tests cover a
 * conversation with extra details and the unit in which redactions are counted.
 */
#include "src/domain/story_blocks/narration.hpp"

#include <gtest/gtest.h>

namespace sorvel::domain {
namespace {

// A block that cannot be read is recorded as a failure with its text, and an empty node is
// returned so that the remaining cases still run.
model::ContentNode node(const std::string& text) {
  auto read = json::read_record<model::ContentNode>(text);
  EXPECT_TRUE(read.ok()) << read.error() << " in " << text;
  return read.ok() ? read.value() : model::ContentNode{};
}

// The spoken text of one block in English.
std::string spoken(const std::string& block) {
  // The builder gathers everything pushed into it, so a new one per block keeps the cases apart.
  ScriptBuilder script;
  story_block_narration_text(node(block), script, "en");
  return script.spoken();
}

TEST(Narration, SpokenTextByKind) {
  // A Flashback puts a pause on each side: "\n", then "Then.\n\n", then "\n". Blank strings count
  // as absent, so a Map with a blank altText falls back to its caption, while an image with a
  // caption alone stays silent. Only the exact word "ordered" numbers a list. In "abcdef" the
  // ranges 1-3 and 3-4 touch and are spoken as one redaction, while 1-2 and 3-4 leave c between
  // two. Hidden comments are still counted aloud.
  const std::pair<std::string, std::string> cases[] = {
      {R"({"kind":"scene_break","id":"s"})", "\n"},
      {R"({"kind":"Flashback","id":"f","runs":[]})", "\n\n"},
      {R"({"kind":"Flashback","id":"f","runs":[{"text":"Then."}]})", "\nThen.\n\n\n"},
      {R"({"kind":"image","id":"i","assetId":"a","caption":"A caption"})", ""},
      {R"({"kind":"image","id":"i","assetId":"a","altText":"A fox"})", "An illustration: A fox\n\n"},
      {R"({"kind":"Map","id":"m","assetId":"a","altText":" ","caption":"North"})", "North\n\n"},
      {R"({"kind":"Table","id":"t","headers":[],"rows":[],"caption":"   "})",
       "A table: see the print edition.\n\n"},
      {R"({"kind":"Table","id":"t","headers":[],"rows":[],"caption":"Prices"})", "A table: Prices\n\n"},
      {R"({"kind":"Letter","id":"l","letterType":"letter","to":"Ann","runs":[]})", "A letter to Ann.\n\n"},
      {R"({"kind":"Letter","id":"l","letterType":"letter","from":"Bo","date":"May","subject":"Rent","runs":[{"text":"Pay."}],"signOff":"  "})",
       "A letter from Bo, dated May.\n\nRegarding Rent.\n\nPay.\n\n"},
      {R"({"kind":"List","id":"l","listType":"ordered","items":[{"runs":[{"text":"a"}]},{"runs":[{"text":"b"}]},{"runs":[{"text":"c"}]}]})",
       "1. a\n\n2. b\n\n3. c\n\n"},
      {R"({"kind":"List","id":"l","listType":"Ordered","items":[{"runs":[{"text":"a"}]},{"runs":[{"text":"b"}]}]})",
       "a\n\nb\n\n"},
      {R"({"kind":"heading","id":"h","level":2,"text":"One","runs":[{"text":"ignored"}]})", "One\n\n"},
      {R"({"kind":"Verse","id":"v","lines":["a","b"],"attribution":"Anon","alignment":"left"})",
       "a\nb\n\n\xE2\x80\x94 Anon\n\n"},
      {R"({"kind":"Epigraph","id":"e","runs":[{"text":"Q"}],"work":"W"})", "\nQ\n\n\xE2\x80\x94 W\n\n"},
      {R"({"kind":"Excerpt","id":"e","runs":[{"text":"Q"}],"sourceTitle":"T","sourceAuthor":"A"})",
       "\nQ\n\n\xE2\x80\x94 T, A\n\n"},
      {R"({"kind":"DiaryEntry","id":"d","date":"Monday","runs":[{"text":"Rain."}]})",
       "Diary entry, Monday:\n\nRain.\n\n"},
      {R"({"kind":"Song","id":"s","title":" ","lines":["la"]})", "la\n\n"},
      {R"({"kind":"Sign","id":"s","text":"STOP","signStyle":"road"})", "A sign reads: STOP\n\n"},
      {R"({"kind":"CodeBlock","id":"c","code":"x=1"})", "A code listing; see the print edition.\n\n"},
      {R"({"kind":"StatBlock","id":"s","entries":[{"label":"HP","value":"12"}]})",
       "A stat block.\n\nHP: 12.\n\n"},
      {R"({"kind":"Recipe","id":"r","title":"Soup","ingredients":[{"text":"salt"}],"steps":["Boil"]})",
       "A recipe: Soup.\n\nIngredients:\n\nsalt\n\nSteps:\n\n1. Boil\n\n"},
      {R"({"kind":"NewsArticle","id":"n","headline":"Flood","byline":"Kim","dateline":"Oslo","runs":[]})",
       "A news article: Flood.\n\nBy Kim.\n\nOslo.\n\n"},
      {R"({"kind":"Redacted","id":"r","runs":[{"text":"abc"},{"text":"def"}],"redactedRanges":[{"start":1,"end":3},{"start":3,"end":4}]})",
       "a[redacted]ef\n\n"},
      {R"({"kind":"Redacted","id":"r","runs":[{"text":"abcdef"}],"redactedRanges":[{"start":1,"end":2},{"start":3,"end":4}]})",
       "a[redacted]c[redacted]ef\n\n"},
      {R"({"kind":"SocialPost","id":"p","displayName":"Eve","runs":[{"text":"Hi"}],"showComments":false,"comments":[{"id":"c","text":"Yo"}]})",
       "Eve\n\nHi\n\n1 comment\n\n"},
      {R"({"kind":"TextConversation","id":"t","messages":[{"sender":"Ann","text":"Hi","isProtagonist":false}]})",
       "Ann: Hi\n\n"},
      {R"({"kind":"Footnote","id":"f","marker":"1","content":[{"text":"note"}]})", ""},
  };
  for (const auto& [block, expected] : cases) EXPECT_EQ(spoken(block), expected) << block;
}

// Without a timestamp the same message is spoken as the single paragraph "Ann: Hi", as the table
// above shows. One extra detail is enough to change the form.
TEST(Narration, StyledBlocksSpeakTheirTextParts) {
  // A timestamp makes the conversation styled: sender, message and meta line, one paragraph each.
  EXPECT_EQ(
      spoken(
          R"({"kind":"TextConversation","id":"t","messages":[{"sender":"Ann","text":"Hi","timestamp":"9:00","isProtagonist":true}]})"),
      "Ann\n\nHi\n\n9:00\n\n");
}

TEST(Narration, PausesAndRedactionsCountCharacters) {
  ScriptBuilder script;
  // One pause comes out differently in the three texts: a line break when spoken, a break element
  // in the SSML, and nothing in the reading text.
  narration_pause(script, "600ms");
  EXPECT_EQ(script.spoken(), "\n");
  EXPECT_EQ(script.ssml_body(), "  <break time=\"600ms\"/>\n");
  EXPECT_EQ(script.reading_text(), "");
  // An emoji is one character here.
  model::RedactedBlock block{"r", {model::TextRun{}}, {{1, 2}}};
  // The range 1 to 2 covers just the x, since the emoji takes position 0 alone. Counted in UTF-16
  // units, position 1 would fall inside the emoji and split it.
  block.runs[0].text = "\xF0\x9F\x98\x80xy";
  EXPECT_EQ(redacted_narration_text(block), "\xF0\x9F\x98\x80[redacted]y");
}

}  // namespace
}  // namespace sorvel::domain
