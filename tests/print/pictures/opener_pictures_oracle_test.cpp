// Ornaments on coloured pages, judged by pdftoppm: a built-in ornament's transparent parts are
// laid on the page's own colour, so no white box stands round it on a cream page.
#include <gtest/gtest.h>

#include "tests/print/printed_blocks.hpp"
#include "tests/support/command_output.hpp"

namespace sorvel::print {
namespace {

using test_support::paragraph;

TEST(OpenerPictures, AnOrnamentOnAColouredPageShowsThePageColourAroundIt) {
  model::SceneBreak scene_break;
  scene_break.id = "break";
  test_support::PrintedBlocks printed(
      "ornament-on-cream",
      {paragraph("opening", "Opening words take the drop capital."), paragraph("before", "Quillmark before."),
       scene_break, paragraph("after", "Quillmark after.")},
      [](model::Book& book) {
        auto& style = book.style_profiles.front();
        style.scene_break_ornament_id = "fleuron";
        style.scene_break_ornament_scale = 2.0f;
        model::PageDecoration decoration;
        decoration.background_scope = "book";
        decoration.background_color = "#F3E9D2";
        style.page_decoration = decoration;
      });
  ASSERT_TRUE(printed.exported) << printed.exported.error();
  const int page = printed.page_with("Quillmark before");
  ASSERT_GT(page, 0);
  const auto rendered = test_support::rendered_page(printed.pdf.string(), page, 72);
  ASSERT_GT(rendered.width, 4u);
  // Text and ink blend with the cream; only paper left white by the picture is pure white (the
  // rendering's outermost pixels, cut through by the page edge, are left out).
  std::size_t white = 0;
  for (std::size_t y = 2; y + 2 < rendered.height; ++y)
    for (std::size_t x = 2; x + 2 < rendered.width; ++x) {
      const unsigned char* p = rendered.at(x, y);
      white += p[0] == 255 && p[1] == 255 && p[2] == 255;
    }
  EXPECT_EQ(white, 0u);
}

}  // namespace
}  // namespace sorvel::print
