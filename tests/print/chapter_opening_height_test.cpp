// How tall a chapter's ordinary opening is measured: the point-of-view line counts only when the
// style shows it, as the opening draws it only then.
#include <gtest/gtest.h>

#include <memory>

#include "src/export/print/headings/heading_block_height.hpp"

namespace sorvel::print {
namespace {

TEST(ChapterOpeningHeight, ThePointOfViewLineCountsOnlyWhenTheStyleShowsIt) {
  model::Book book;
  PictureSource pictures("/nonexistent", {});
  model::Chapter chapter;
  chapter.id = "c1";
  chapter.title = "Saltwater Hours";
  const auto height = [&](std::optional<bool> show, std::optional<std::string> pov) {
    model::StyleProfile style;
    style.typography.base_font_size_pt = 11;
    style.show_chapter_pov = show;
    Composition composition(book, style, pictures);
    composition.context = std::make_unique<PdfWriterContext>();
    composition.context->style = &composition.style;
    composition.context->page_width_mm = 152.4f;
    chapter.pov = std::move(pov);
    return chapter_heading_height(composition, chapter, std::nullopt);
  };
  const float without = height(true, std::nullopt);
  const struct {
    std::optional<bool> show;
    bool counted;
  } cases[] = {{true, true}, {false, false}, {std::nullopt, false}};
  for (const auto& c : cases) {
    const float measured = height(c.show, std::string("Agnes"));
    if (c.counted) EXPECT_GT(measured, without + 1) << "shown";
    else EXPECT_FLOAT_EQ(measured, without) << (c.show ? "turned off" : "not set");
  }
}

}  // namespace
}  // namespace sorvel::print
