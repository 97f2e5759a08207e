// The inline marks of the portable folder's Markdown read back: what the manuscript writer makes
// of a paragraph's runs reads back as those runs, and what is no mark stays text.
#include "src/import/formats/markdown_inline.hpp"

#include <gtest/gtest.h>

#include "json/text.hpp"
#include "model/story/render.hpp"

namespace sorvel::importers {
namespace {

// "b" bold, "i" italic, "s" struck, "c" code.
model::TextRun run(const std::string& text, std::string_view marks = "") {
  model::TextRun r;
  r.text = text;
  if (marks.find('b') != std::string_view::npos) r.bold = true;
  if (marks.find('i') != std::string_view::npos) r.italic = true;
  if (marks.find('s') != std::string_view::npos) r.strikethrough = true;
  if (marks.find('c') != std::string_view::npos) r.code = true;
  return r;
}

TEST(MarkdownInline, TheWritersRunsReadBackAsTheyWere) {
  const std::vector<std::vector<model::TextRun>> paragraphs = {
      {run("Rain "), run("fell", "i"), run(" and "), run("rose", "b"), run(".")},
      {run("bold", "b"), run("italic", "i")},
      {run("italic", "i"), run("bold", "b")},
      {run("both", "bi"), run(" then "), run("struck", "s"), run(" and "), run("code", "c")},
      {run("both", "bi"), run("bold", "b")},
      {run("italic", "i"), run("both", "bi"), run("italic", "i")},
      {run("a ", "i"), run("b", "bi")},
      {run("coded bold", "bc")},
  };
  for (const auto& runs : paragraphs) {
    std::string text;
    for (const auto& r : runs) text += model::text_run_markdown(r);
    EXPECT_EQ(json::write_compact(markdown_inline_runs(text)), json::write_compact(runs)) << text;
  }
}

TEST(MarkdownInline, WhatIsNoMarkStaysText) {
  const struct {
    const char* text;
    std::vector<model::TextRun> runs;
  } cases[] = {
      {"5 * 3 and 2 ** 8", {run("5 * 3 and 2 ** 8")}},
      {"snake_case_name", {run("snake_case_name")}},
      {"an *open star", {run("an *open star")}},
      {"\\*not\\* italic", {run("*not* italic")}},
      {"_under_ and __twice__", {run("under", "i"), run(" and "), run("twice", "b")}},
      {"*one* ****four", {run("one", "i"), run(" ****four")}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(json::write_compact(markdown_inline_runs(c.text)), json::write_compact(c.runs)) << c.text;
}

}  // namespace
}  // namespace sorvel::importers
