// Filled rectangles on the writer's layer, as a closed filled polygon from the lower-left corner:
// nothing for an empty or upturned box, the colour asked for (else the ink), and the ink set back
// after.
#include <gtest/gtest.h>

#include "src/export/print/context/writer_context.hpp"

namespace sorvel::print {
namespace {

std::vector<std::string> ops_of(const pdfwriter::PdfLayer& layer, std::size_t from) {
  std::vector<std::string> ops;
  for (std::size_t i = from; i < layer.operations.size(); ++i) ops.push_back(layer.operations[i].op);
  return ops;
}

// The fill colour, the four corners as one closed path filled, the ink again.
const std::vector<std::string> kFilledPolygon{"rg", "m", "l", "l", "l", "h", "f", "rg"};

double operand(const pdfwriter::ContentOperation& op, std::size_t i) {
  const auto& value = op.operands.at(i);
  if (const auto* real = std::get_if<double>(&value.value)) return *real;
  return static_cast<double>(std::get<std::int64_t>(value.value));
}

// A writer on a small page whose ink is a dark grey, so that setting it back shows.
class FilledRect : public ::testing::Test {
 protected:
  FilledRect() { context->default_color = {0.2f, 0.2f, 0.2f}; }

  model::StyleProfile style;
  fonts::FontTable fonts;
  std::unique_ptr<PdfWriterContext> context =
      make_writer_context("t", ContextGeometry{152.4f, 228.6f, 20, 20, 22, 15, 0}, style, fonts);
  pdfwriter::PdfLayer& layer = context->current_layer();
};

TEST_F(FilledRect, DrawsInItsColourAndLeavesTheInkSet) {
  for (const auto& [width, height] : std::vector<std::pair<float, float>>{{5, -3}, {0, 4}, {-1, 4}, {5, 0}}) {
    const std::size_t before = layer.operation_count();
    draw_filled_rect(*context, 10, 10, width, height, pdfwriter::RgbColor{1, 0, 0});
    EXPECT_EQ(layer.operation_count(), before) << width << " x " << height << " draws nothing";
  }

  std::size_t before = layer.operation_count();
  draw_filled_rect(*context, 10, 10, 5, 5, pdfwriter::RgbColor{1, 0, 0});
  EXPECT_EQ(ops_of(layer, before), kFilledPolygon);
  EXPECT_DOUBLE_EQ(operand(layer.operations[before], 0), 1.0);
  // The corners (10, 10), (15, 10), (15, 15), (10, 15) in points.
  const double corners[4][2] = {{10, 10}, {15, 10}, {15, 15}, {10, 15}};
  for (std::size_t k = 0; k < 4; ++k) {
    EXPECT_NEAR(operand(layer.operations[before + 1 + k], 0), corners[k][0] * 72 / 25.4, 1e-3) << k;
    EXPECT_NEAR(operand(layer.operations[before + 1 + k], 1), corners[k][1] * 72 / 25.4, 1e-3) << k;
  }
  EXPECT_NEAR(operand(layer.operations.back(), 0), 0.2, 1e-6) << "the ink set back after";

  before = layer.operation_count();
  draw_filled_rect(*context, 10, 10, 5, 5);
  ASSERT_EQ(ops_of(layer, before), kFilledPolygon);
  EXPECT_NEAR(operand(layer.operations[before], 0), 0.2, 1e-6) << "without a colour: the ink";
}

// Filled from a colour text: a text that is no colour draws nothing; any colour text that is one
// fills the rectangle as given, without a size test, and sets the ink back.
TEST_F(FilledRect, FillsFromAColourTextAndDrawsNothingForANameOrNumberThatIsNoColour) {
  for (const char* none : {"red", "#ff00", "", "#ggg"}) {
    const std::size_t before = layer.operation_count();
    fill_rect_hex_color(*context, none, 10, 10, 5, 5);
    EXPECT_EQ(layer.operation_count(), before) << '"' << none << "\" draws nothing";
  }
  for (const char* red : {"#f00", " ff0000 ", "##FF0000"}) {
    const std::size_t before = layer.operation_count();
    fill_rect_hex_color(*context, red, 10, 10, 5, -3);
    ASSERT_EQ(ops_of(layer, before), kFilledPolygon) << red;
    EXPECT_DOUBLE_EQ(operand(layer.operations[before], 0), 1.0) << red;
    EXPECT_DOUBLE_EQ(operand(layer.operations[before], 1), 0.0) << red;
    EXPECT_NEAR(operand(layer.operations[before + 3], 1), 7 * 72 / 25.4, 1e-3) << "drawn as given, downwards";
    EXPECT_NEAR(operand(layer.operations.back(), 0), 0.2, 1e-6) << "the ink set back after";
  }
}

}  // namespace
}  // namespace sorvel::print
