// The built-in faces a scene-break mark falls back to, tried in their fixed order, and the line
// the mark is set as: body-font characters in runs of the body font, the others in the face that
// has them, registered once per document, centred in the column.
#include <gtest/gtest.h>

#include "pdfwriter/document_state.hpp"
#include "src/export/print/symbols/scene_break_text.hpp"
#include "src/fonts/faces/font_loader.hpp"
#include "tests/support/layer_operations.hpp"

namespace sorvel::print {
namespace {

TEST(SymbolFaces, TheFirstBuiltInFaceWithTheGlyphIsChosen) {
  struct Case {
    char32_t c;
    std::optional<std::size_t> face;
  };
  for (const auto& c : {Case{0x2766, 0},   // fleuron: Noto Sans Symbols 2
                        Case{0x1F675, 0},  // swash ampersand ornament, outside the common symbol blocks
                        Case{0x2042, 2},   // asterism: only Inter
                        Case{0x0F00, std::nullopt}}) {  // Tibetan: none of them
    EXPECT_EQ(builtin_face_for_char(c.c), c.face) << std::hex << static_cast<std::uint32_t>(c.c);
  }
}

struct MarkLine {
  std::size_t runs = 0;                 // texts shown
  std::vector<std::string> font_names;  // the font of each
  double first_x_mm = 0;
};

MarkLine set_mark(PdfWriterContext& context, std::string_view mark, float size_pt) {
  // Counted in settled operations: shaped text is drawn when the document settles it.
  pdfwriter::settle_pending_drawing(*context.document);
  const std::size_t before = test_support::layer_operations(context.current_layer()).size();
  draw_scene_break_text(context, mark, size_pt);
  pdfwriter::settle_pending_drawing(*context.document);
  MarkLine line;
  const auto operations = test_support::layer_operations(context.current_layer());

  bool first = true;
  for (std::size_t i = before; i < operations.size(); ++i) {
    const auto& op = operations[i];
    if (op.op == "Tf") line.font_names.push_back(std::get<pdfwriter::PdfName>(op.operands.at(0).value).name);
    if (op.op == "Tm" && first) {
      line.first_x_mm = std::get<double>(op.operands.at(4).value) / pt_per_mm;
      first = false;
    }
    if (op.op == "Tj" || op.op == "TJ") ++line.runs;
  }
  return line;
}

TEST(SymbolFaces, AMarkIsSetInRunsOfTheFacesThatHaveItsCharacters) {
  model::StyleProfile style;
  style.typography.base_font_size_pt = 10;
  style.typography.line_height_multiplier = 1.2f;
  fonts::FontTable table;
  table.body = fonts::builtin_family_set("Gelasio");
  ASSERT_TRUE(table.body);
  auto context = make_writer_context("t", {152.4f, 228.6f, 20, 20, 20, 20, 0}, style, table);
  ASSERT_NE(face_for_slot(*context, {}, domain::face_regular), nullptr);

  // All in the body font: one run, no built-in face registered.
  EXPECT_EQ(set_mark(*context, "* * *", 10).runs, 1u);
  EXPECT_TRUE(context->symbol_faces.empty());

  // Only the fleuron is missing from the body font: three runs, the middle one in the first face.
  const auto fleuron = set_mark(*context, "* \u2766 *", 10);
  EXPECT_EQ(fleuron.runs, 3u);
  ASSERT_EQ(context->symbol_faces.size(), 1u);
  EXPECT_TRUE(context->symbol_faces.count(0));

  // The asterism is Inter's; a second break reuses the face registered for the first.
  const auto first = set_mark(*context, "\u2042", 10);
  const auto second = set_mark(*context, "\u2042", 10);
  EXPECT_EQ(context->symbol_faces.size(), 2u);
  ASSERT_EQ(first.font_names.size(), 1u);
  EXPECT_EQ(first.font_names, second.font_names);

  // A character none of the faces has stays in the body font.
  EXPECT_EQ(set_mark(*context, "\u0F00", 10).font_names, set_mark(*context, "*", 10).font_names);

  // A mark wider than the column starts at the left margin.
  EXPECT_NEAR(set_mark(*context, std::string(200, '*'), 10).first_x_mm, context->margin_left_mm, 1e-3);

  // An empty mark draws nothing and still moves down one line.
  const float cursor = context->cursor_y_mm;
  EXPECT_EQ(set_mark(*context, "", 10).runs, 0u);
  EXPECT_NEAR(context->cursor_y_mm, cursor - context->line_height(10), 1e-4);
}

}  // namespace
}  // namespace sorvel::print
