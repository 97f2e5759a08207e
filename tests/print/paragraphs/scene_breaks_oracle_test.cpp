// Scene breaks in print, judged by pdftotext: a break of the variant "page" turns the page and
// prints nothing; any other break prints its glyph between the paragraphs on the same page, in a
// built-in symbol face (as pdffonts sees it) where the body font lacks the mark.
#include <gtest/gtest.h>

#include <sstream>

#include "tests/print/printed_blocks.hpp"
#include "tests/support/command_output.hpp"

namespace sorvel::print {
namespace {

using test_support::paragraph;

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
    // Any other variant is the mark itself, in place of the style's.
    EXPECT_EQ(text.find(c.variant.value_or("~~~")) != std::string::npos, !c.turns) << name << ":\n" << text;
    if (c.variant) {
      EXPECT_EQ(text.find("~~~"), std::string::npos) << name << ":\n" << text;
    }
  }
}

TEST(SceneBreaks, AMarkTheBodyFontLacksIsSetInTheFirstBuiltInFaceThatHasIt) {
  struct Case {
    const char* tag;
    const char* glyph;
    const char* mark;  // what pdftotext reads back
    const char* face;  // the embedded font pdffonts names
  };
  // Gelasio has the asterisk but neither the asterism (only Inter has it) nor the fleuron.
  for (const auto& c : {Case{"asterism", "\u2042", "\u2042", "Inter"},
                        Case{"fleuron", "* \u2766 *", "\u2766", "NotoSansSymbols2"}}) {
    model::SceneBreak first, second;
    first.id = "break-1";
    second.id = "break-2";
    test_support::PrintedBlocks printed(
        std::string("scene-mark-") + c.tag,
        {paragraph("opening", "Opening words take the drop capital."), paragraph("before", "Quillmark before."),
         first, paragraph("between", "Quillmark between."), second, paragraph("after", "Quillmark after.")},
        [&](model::Book& book) { book.style_profiles.front().scene_break_glyph = c.glyph; });
    ASSERT_TRUE(printed.exported) << c.tag << ": " << printed.exported.error();
    const int page = printed.page_with("Quillmark between");
    ASSERT_GT(page, 0) << c.tag;
    const std::string p = std::to_string(page);
    const std::string text = test_support::run("pdftotext -f " + p + " -l " + p + " '" + printed.pdf.string() + "' -");
    std::size_t marks = 0;
    for (auto at = text.find(c.mark); at != std::string::npos; at = text.find(c.mark, at + 1)) ++marks;
    EXPECT_EQ(marks, 2u) << c.tag << ":\n" << text;
    // Both breaks share the one registration of the face.
    std::istringstream fonts(test_support::run("pdffonts '" + printed.pdf.string() + "'"));
    int registered = 0;
    for (std::string line; std::getline(fonts, line);)
      if (line.find(c.face) != std::string::npos && line.find("Bold") == std::string::npos) ++registered;
    EXPECT_EQ(registered, 1) << c.tag;
  }
}

}  // namespace
}  // namespace sorvel::print
