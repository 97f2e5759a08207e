// xmllint judges the SSML of a narration script made from every kind of block, with markup
// characters and control characters in the author's text.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "src/domain/story_blocks/narration.hpp"

namespace sorvel::domain {
namespace {

TEST(SsmlOracle, NarrationOfEveryKindIsWellFormed) {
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
  NarrationScript script;
  for (const char* text : blocks) {
    auto block = json::read_record<model::ContentNode>(std::string_view(text));
    ASSERT_TRUE(block.ok()) << block.error() << " in " << text;
    story_block_narration_text(block.value(), script, "en");
  }
  const std::string path = ::testing::TempDir() + "narration.ssml";
  std::ofstream(path) << script.ssml_document("en-GB");
  const std::string command = "xmllint --noout '" + path + "' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[256];
  while (fgets(buffer, sizeof buffer, pipe)) output += buffer;
  const int status = pclose(pipe);
  EXPECT_EQ(status, 0) << output << "\n" << script.ssml();
  EXPECT_EQ(output, "");
  // Every block kind that speaks reached the script.
  EXPECT_NE(script.ssml().find("&lt;Chapter&gt;"), std::string::npos);
  EXPECT_NE(script.ssml().find("<break time=\"1.5s\"/>"), std::string::npos);
}

}  // namespace
}  // namespace sorvel::domain
