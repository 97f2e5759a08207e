// A span in small capitals drawn where a line places it: without the face's own small capitals
// the lower-case letters are set as capitals at 0.8 of the size, each character spaced by the
// typography's tracking, in the span's colour with the ink set back after.
#include <gtest/gtest.h>

#include "src/export/print/blocks/paragraphs/paragraph_placement.hpp"

namespace sorvel::print {
namespace {

TEST(SmallCapsSpan, SyntheticRunsAdvanceByTheirWidthsAndTheTrackingOfEachCharacter) {
  model::StyleProfile style;
  style.typography.base_font_size_pt = 10;
  style.typography.small_caps_tracking_em = 0.05f;
  fonts::FontTable fonts;  // no faces: the standard face, whose placements stay readable
  auto context = make_writer_context("t", {152.4f, 228.6f, 20, 20, 20, 20, 0}, style, fonts);
  const fonts::FontSlot body{};
  const std::size_t before = context->current_layer().operations.size();
  const float end = draw_small_caps_span(*context, "Ab", domain::face_regular, body, 10, 20, 100,
                                         pdfwriter::RgbColor{1, 0, 0});
  // 0.05 em at 10 pt: 0.5 pt between characters, 0.1763889 mm a character on the page.
  const float tracking_mm = 0.05f * 10 * mm_per_pt;
  const float a = measure_text_width_in(*context, body, "A", domain::face_regular, 10);
  const float b = measure_text_width_in(*context, body, "B", domain::face_regular, 8);
  EXPECT_NEAR(tracking_mm, 0.1763889f, 1e-6f);
  EXPECT_NEAR(end, 20 + a + b + 2 * tracking_mm, 1e-4f);

  std::vector<double> xs, spacings;
  std::vector<std::vector<double>> fills;
  const auto& operations = context->current_layer().operations;
  for (std::size_t i = before; i < operations.size(); ++i) {
    const auto& op = operations[i];
    // The text position, set by a move or by a text matrix.
    if (op.op == "Td") xs.push_back(std::get<double>(op.operands.at(0).value) / pt_per_mm);
    if (op.op == "Tm") xs.push_back(std::get<double>(op.operands.at(4).value) / pt_per_mm);
    if (op.op == "Tc") spacings.push_back(std::get<double>(op.operands.at(0).value));
    if (op.op == "rg") {
      fills.emplace_back();
      for (const auto& operand : op.operands) fills.back().push_back(std::get<double>(operand.value));
    }
  }
  ASSERT_EQ(xs.size(), 2u);
  EXPECT_NEAR(xs[0], 20, 1e-3);
  EXPECT_NEAR(xs[1], 20 + a + tracking_mm, 1e-3);
  ASSERT_FALSE(spacings.empty());
  EXPECT_NEAR(spacings.front(), 0.5, 1e-6);
  ASSERT_GE(fills.size(), 2u);
  EXPECT_EQ(fills.front(), (std::vector<double>{1, 0, 0}));
  EXPECT_EQ(fills.back(), (std::vector<double>{0, 0, 0}));
}

TEST(SmallCapsSpan, TheEndReturnedIsWhereTheLastRunEnds) {
  // A Bengali cluster of two code points takes one letter space, as the emitter spaces it: the
  // span ends past the spaces its runs were placed with, so what follows abuts it.
  model::StyleProfile style;
  style.typography.base_font_size_pt = 10;
  style.typography.small_caps_tracking_em = 0.05f;
  fonts::FontTable fonts;
  auto context = make_writer_context("t", {152.4f, 228.6f, 20, 20, 20, 20, 0}, style, fonts);
  const fonts::FontSlot body{};
  const std::string other = "\xE0\xA6\x95\xE0\xA6\xBF ";
  const std::size_t before = context->current_layer().operations.size();
  const float end = draw_small_caps_span(*context, other + "x", domain::face_regular, body, 10, 20, 100, std::nullopt);
  std::vector<double> xs;
  const auto& operations = context->current_layer().operations;
  for (std::size_t i = before; i < operations.size(); ++i) {
    if (operations[i].op == "Td") xs.push_back(std::get<double>(operations[i].operands.at(0).value) / pt_per_mm);
    if (operations[i].op == "Tm") xs.push_back(std::get<double>(operations[i].operands.at(4).value) / pt_per_mm);
  }
  ASSERT_EQ(xs.size(), 2u);
  const float letter_space = 0.05f * 10 * mm_per_pt;
  const float x_width = measure_text_width_in(*context, body, "X", domain::face_regular, 8);
  EXPECT_NEAR(end, xs[1] + x_width + letter_space, 1e-3);
}

}  // namespace
}  // namespace sorvel::print
