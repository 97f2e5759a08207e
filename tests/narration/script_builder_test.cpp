/*
 * Checks the three texts that a script builder gathers side by side: the spoken text, with
 * punctuation made speakable; the SSML body, escaped and with pronunciations substituted; and the
 * reading text, which keeps the original characters. A push adds to some or all of them, and blank
 * text adds to none. finish_narration_script then closes the gathered pieces into one document.
 */
#include "src/domain/narration/script_builder.hpp"

#include <gtest/gtest.h>

namespace sorvel::domain {
namespace {

TEST(ScriptBuilder, KeepsReadingTextAndPreparesSpeech) {
  const std::vector<model::PronunciationEntry> hi = {{"Hi", "hai", std::nullopt}};
  ScriptBuilder script(hi);
  // For speech, a run of spaces shrinks to one but the outer spaces are not trimmed away; the
  // reading text is trimmed and keeps its curly quotes and dash.
  script.push_paragraph("  \xE2\x80\x9CHi\xE2\x80\x9D \xE2\x80\x94 she said  ");
  script.push_sentence_paragraph("   ");
  script.push_emphasis_paragraph("Tom & Jerry's");
  // An attribution is spoken after a dash but stays out of the reading text.
  script.push_attribution("Hi");
  script.push_attribution(" ");
  EXPECT_EQ(script.spoken(), " \"Hi\", she said \n\nTom & Jerry's\n\n\xE2\x80\x94 Hi\n\n");
  EXPECT_EQ(script.reading_text(), "\xE2\x80\x9CHi\xE2\x80\x9D \xE2\x80\x94 she said\n\nTom & Jerry's\n\n");
  EXPECT_EQ(script.ssml_body(),
            "  <p> &quot;<sub alias=\"hai\">Hi</sub>&quot;, she said </p>\n"
            "  <p><emphasis>Tom &amp; Jerry&apos;s</emphasis></p>\n"
            "  <p><s>\xE2\x80\x94 <sub alias=\"hai\">Hi</sub></s></p>\n");
}

TEST(ScriptBuilder, LinesDropBlanksAndPausesKeepTheirTime) {
  ScriptBuilder script;
  script.push_lines({"  ", ""});
  EXPECT_EQ(script.spoken(), "");
  script.push_lines({"Roses", "  ", "Violets \xE2\x80\x94 blue"});
  // The pause adds one newline to the spoken text, after the blank line that ends the verse.
  script.push_pause("600ms");
  EXPECT_EQ(script.spoken(), "Roses\nViolets, blue\n\n\n");
  EXPECT_EQ(script.ssml_body(),
            "  <p>Roses<break time=\"400ms\"/>Violets, blue</p>\n  <break time=\"600ms\"/>\n");
  EXPECT_EQ(script.reading_text(), "");
  // The time goes in as the caller wrote it.
  ScriptBuilder timed;
  timed.push_pause("1'5s");
  EXPECT_EQ(timed.ssml_body(), "  <break time=\"1'5s\"/>\n");
}

TEST(ScriptBuilder, FinishedScriptIsAWholeDocument) {
  ScriptBuilder script;
  script.push_pause("1.5s");
  script.push_sentence_paragraph("Chapter 3.");
  const NarrationScript done = finish_narration_script(script, "Chapter 3", "en-\"GB\"");
  EXPECT_EQ(done.title, "Chapter 3");
  EXPECT_EQ(
      done.ssml,
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<speak version=\"1.1\" xmlns=\"http://www.w3.org/2001/10/synthesis\" xml:lang=\"en-&quot;GB&quot;\">\n"
      "  <break time=\"1.5s\"/>\n  <p><s>Chapter 3.</s></p>\n</speak>\n");
  // Trailing newlines shrink to one while the leading newline from the pause stays; an empty
  // script still ends in one newline.
  EXPECT_EQ(done.text, "\nChapter 3.\n");
  EXPECT_EQ(done.reading_text, "Chapter 3.\n");
  const NarrationScript empty = finish_narration_script(ScriptBuilder{}, "", "");
  EXPECT_EQ(empty.text, "\n");
  EXPECT_EQ(empty.reading_text, "\n");
  EXPECT_NE(empty.ssml.find("xml:lang=\"\">\n</speak>\n"), std::string::npos);
}

}  // namespace
}  // namespace sorvel::domain
