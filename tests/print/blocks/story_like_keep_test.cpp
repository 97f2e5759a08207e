// The paragraphs of letters, diaries and the like follow the block's centring: in a centred block
// the keep rule does not send their lines to the next page.
#include <gtest/gtest.h>

#include <filesystem>

#include "src/export/print/blocks/section_blocks.hpp"
#include "src/export/print/context/writer_context.hpp"
#include "src/fonts/faces/font_loader.hpp"

namespace sorvel::print {
namespace {

struct FewLinesLeft {
  FewLinesLeft()
      : project(std::filesystem::path(::testing::TempDir()) / "story-like-keep"), pictures(project, {}) {
    style.typography.base_font_size_pt = 10;
    style.typography.line_height_multiplier = 1.2f;
    fonts = fonts::load_export_fonts(model::Book{}, style, std::nullopt);
    composition = std::make_unique<Composition>(book, style, pictures);
    composition->context =
        make_writer_context("t", {152.4f, 228.6f, 20, 20, 20, 20, 0}, composition->style_in_force, fonts);
    composition->measurer = std::make_unique<domain::FontTableMeasurer>(fonts, 0.0f);
    composition->layout = std::make_unique<domain::LayoutContext>(
        domain::LayoutContext{*composition->measurer, composition->hyphenator});
  }

  // Lines of the block set on the first page when room for one and a half is left below the
  // block's space above.
  std::size_t lines_on_first_page(const model::ContentNode& node, bool centred) {
    auto& context = *composition->context;
    context.cursor_y_mm =
        context.margin_bottom_mm + spacing_b_mm(*composition, 0.5f) + 1.5f * context.line_height(10);
    BlockLoopOptions options;
    options.centred = centred;
    const std::vector<model::ContentNode> nodes{node};
    auto drawn = compose_section_body(*composition, nodes, options);
    EXPECT_TRUE(drawn) << drawn.error();
    std::size_t count = 0;
    for (const auto& line : context.line_log) count += line.page == 1;
    return count;
  }

  std::filesystem::path project;
  model::Book book;
  model::StyleProfile style;
  fonts::FontTable fonts;
  PictureSource pictures;
  std::unique_ptr<Composition> composition;
};

std::vector<model::TextRun> long_text() {
  model::TextRun run;
  for (int i = 0; i < 40; ++i) run.text += "the keeper trimmed the lamp ";
  return {run};
}

TEST(StoryLikeBlocks, ACentredBlockKeepsNoLinesTogether) {
  model::DiaryEntryBlock diary;
  diary.id = "diary";
  diary.runs = long_text();
  model::LetterBlock letter;
  letter.id = "letter";
  letter.runs = long_text();
  for (const model::ContentNode& node : {model::ContentNode{diary}, model::ContentNode{letter}}) {
    EXPECT_EQ(FewLinesLeft().lines_on_first_page(node, false), 0u) << "one line alone moves on";
    EXPECT_EQ(FewLinesLeft().lines_on_first_page(node, true), 1u) << "centred, it stays";
  }
}

// An epigraph without marks makes the keep decision once, for its lines as it lays them out: in
// a centred block they stay where they stand.
TEST(StoryLikeBlocks, ACentredEpigraphKeepsNoLinesTogether) {
  model::EpigraphBlock epigraph;
  epigraph.id = "epigraph";
  epigraph.runs = long_text();
  for (const bool centred : {false, true}) {
    FewLinesLeft page;
    page.composition->style_in_force.block_styles = model::BlockStyleRules{};
    page.composition->style_in_force.block_styles->epigraph = "plain";
    EXPECT_EQ(page.lines_on_first_page(epigraph, centred), centred ? 1u : 0u) << centred;
  }
}

// An excerpt's lines are 0.85 of the text width wide; its indent moves them over without
// narrowing them. A text that fits that width, and not that width less the indent, takes one line.
TEST(StoryLikeBlocks, AnExcerptsIndentDoesNotNarrowItsLines) {
  FewLinesLeft page;
  auto& context = *page.composition->context;
  const float measure = 0.85f * context.content_width_mm();
  const float indent = measure_text_width(context, {}, "  ", domain::face_italic, 10);
  ASSERT_GT(indent, 0.5f);
  std::string text = "the keeper";
  const auto width = [&](const std::string& t) {
    return measure_text_width(context, {}, t, domain::face_italic, 10);
  };
  while (width(text + " lamp") <= measure - indent) text += " lamp";
  while (width(text) <= measure - indent) text += "i";
  ASSERT_LE(width(text), measure - 0.5f) << "the text stays clear of the full measure";
  model::ExcerptBlock excerpt;
  excerpt.id = "excerpt";
  excerpt.runs = {model::TextRun{}};
  excerpt.runs.front().text = text;
  const std::vector<model::ContentNode> nodes{excerpt};
  ASSERT_TRUE(compose_section_body(*page.composition, nodes, {}));
  EXPECT_EQ(context.line_log.size(), 1u);
}

}  // namespace
}  // namespace sorvel::print
