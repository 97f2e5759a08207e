// Scene breaks in print, judged by pdftotext: a break of the variant "page" turns the page and
// prints nothing; any other break prints its glyph between the paragraphs on the same page.
#include <gtest/gtest.h>

#include "tests/print/printed_blocks.hpp"
#include "tests/support/command_output.hpp"

namespace sorvel::print {
namespace {

model::ContentNode paragraph(const std::string& id, const std::string& text) {
  model::Paragraph p;
  p.id = id;
  p.runs.emplace_back();
  p.runs.back().text = text;
  return p;
}

TEST(SceneBreaks, OnlyTheExactVariantPageTurnsThePage) {
  struct Case {
    std::optional<std::string> variant;
    bool turns;
  };
  for (const auto& c : {Case{"page", true}, Case{"Page", false}, Case{std::nullopt, false}}) {
    const std::string name = c.variant.value_or("none");
    model::SceneBreak scene_break;
    scene_break.id = "break";
    scene_break.style_variant = c.variant;
    test_support::PrintedBlocks printed(
        "scene-break-" + name,
        {paragraph("opening", "Opening words take the drop capital."),
         paragraph("before", "Quillmark before the break."), scene_break,
         paragraph("after", "Quillmark after it.")},
        [](model::Book& book) { book.style_profiles.front().scene_break_glyph = "~~~"; });
    ASSERT_TRUE(printed.exported) << printed.exported.error();
    const int before = printed.page_with("Quillmark before"), after = printed.page_with("Quillmark after");
    ASSERT_GT(before, 0) << name;
    EXPECT_EQ(after, c.turns ? before + 1 : before) << name;
    const std::string p = std::to_string(before);
    const std::string text =
        test_support::run("pdftotext -f " + p + " -l " + p + " '" + printed.pdf.string() + "' -");
    EXPECT_EQ(text.find("~~~") != std::string::npos, !c.turns) << name << ":\n" << text;
  }
}

}  // namespace
}  // namespace sorvel::print
