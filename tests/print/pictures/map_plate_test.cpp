// A map plate takes the size it is given: its caption is set at 0.85 of it, whatever the style's
// own base size.
#include <gtest/gtest.h>

#include <filesystem>

#include "pdfwriter/document_state.hpp"
#include "src/export/print/blocks/map_plates.hpp"
#include "tests/support/layer_operations.hpp"

namespace sorvel::print {
namespace {

TEST(MapPlate, TheCaptionIsSetAtTheSizeGiven) {
  model::StyleProfile style;
  style.typography.base_font_size_pt = 10;
  fonts::FontTable fonts;
  auto context = make_writer_context("t", {152.4f, 228.6f, 20, 20, 20, 20, 0}, style, fonts);
  model::Book book;
  PictureSource pictures(std::filesystem::temp_directory_path(), {});
  model::MapNode map;
  map.asset_id = "missing";  // no such picture: the plate keeps its page and caption
  map.caption = "The northern coast";
  const std::uint32_t page = context->page_count;
  draw_map_plate(*context, book, map, 20, pictures);
  pdfwriter::settle_pending_drawing(*context->document);
  std::vector<double> sizes;
  for (const auto& op : test_support::layer_operations(context->current_layer()))
    if (op.op == "Tf") sizes.push_back(std::get<double>(op.operands.at(1).value));
  ASSERT_FALSE(sizes.empty());
  for (const double size : sizes) EXPECT_NEAR(size, 17.0, 1e-3);
  EXPECT_EQ(context->page_count, page);  // a fresh page is the plate's own
  EXPECT_FLOAT_EQ(context->cursor_y_mm, context->margin_bottom_mm);
}

}  // namespace
}  // namespace sorvel::print
