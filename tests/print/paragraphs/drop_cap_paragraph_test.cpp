// A paragraph that opens with a drop capital: one that cannot take it is left to the plain setting
// untouched, and the lines of one that does keep clear of the notes they call.
#include <gtest/gtest.h>

#include <map>

#include "src/export/print/blocks/paragraphs/paragraph_placement.hpp"
#include "tests/print/note_lines.hpp"

namespace sorvel::print {
namespace {

namespace d = sorvel::domain;

// Every character is size / 10 mm wide, in a font that counts as loaded.
class EvenMeasurer : public d::TextMeasurer {
 public:
  float text_width(const d::TextSlot&, std::string_view text, std::uint8_t, float size_pt) const override {
    return static_cast<float>(text.size()) * size_pt / 10;
  }
  bool has_loaded_font(const d::TextSlot&) const override { return true; }
};

struct DropCapPage {
  model::StyleProfile profile;
  fonts::FontTable fonts;
  EvenMeasurer measurer;
  d::Hyphenator hyphenator;
  d::LayoutContext layout{measurer, hyphenator};
  LineStatistics statistics;
  ParagraphServices services{layout, statistics};
  std::unique_ptr<PdfWriterContext> context;
  ParagraphStyle style;

  DropCapPage() {
    profile.typography.base_font_size_pt = 10;
    profile.drop_cap = model::DropCapSettings{};
    profile.drop_cap->lines = 3;
    context = make_writer_context("t", {152.4f, 228.6f, 20, 20, 20, 20, 0}, profile, fonts);
    context->measurer = &measurer;
    style.size_pt = 10;
  }
};

TEST(DropCapParagraph, ARefusedParagraphLeavesTheCarriedNotesAndTheCursor) {
  DropCapPage page;
  auto& context = page.context;
  const auto& services = page.services;
  const auto& style = page.style;
  for (const char* text : {"A", "   ", ""}) {
    SCOPED_TRACE(text);
    context->carried_note_lines = sorvel::testing::note_lines({"the rest of a long note"});
    const float cursor = context->cursor_y_mm;
    model::TextRun run;
    run.text = text;
    EXPECT_FALSE(draw_drop_cap_paragraph(*context, services, {run}, style, std::nullopt, std::nullopt));
    EXPECT_EQ(sorvel::testing::note_texts(context->carried_note_lines),
              std::vector<std::string>{"the rest of a long note"});
    EXPECT_TRUE(context->page_notes.empty());
    EXPECT_EQ(context->cursor_y_mm, cursor);
  }
}

// The first line calls a long note near the foot of the page: the lines below the capital that
// would run into the room the note takes go to the next page, as any paragraph's lines do.
TEST(DropCapParagraph, TheLinesBelowTheCapitalKeepClearOfTheNotesTheyCall) {
  DropCapPage page;
  auto& context = *page.context;
  std::string note;
  for (int i = 0; i < 60; ++i) note += "the keeper's log ";
  model::TextRun note_text;
  note_text.text = note;
  page.context->note_table["n1"] = NoteEntry{"1", {note_text}};
  model::TextRun first, called, rest;
  first.text = "Harbour lights ";
  called.text = "burned";
  called.footnote_ref = std::string("n1");
  for (int i = 0; i < 40; ++i) rest.text += " along the quay";
  const float leading = paragraph_line_advance(context, page.style);
  context.cursor_y_mm = context.margin_bottom_mm + 12 * leading;
  ASSERT_TRUE(draw_drop_cap_paragraph(context, page.services, {first, called, rest}, page.style, std::nullopt,
                                      std::nullopt));
  ASSERT_GT(context.line_log.size(), 3u);
  EXPECT_GT(context.line_log.back().page, context.line_log.front().page) << "the paragraph runs on";
  // Without the note the same paragraph stays on its page.
  DropCapPage plain;
  plain.context->cursor_y_mm = context.margin_bottom_mm + 12 * leading;
  called.footnote_ref.reset();
  ASSERT_TRUE(draw_drop_cap_paragraph(*plain.context, plain.services, {first, called, rest}, plain.style,
                                      std::nullopt, std::nullopt));
  EXPECT_EQ(plain.context->line_log.back().page, plain.context->line_log.front().page);
  EXPECT_EQ(plain.context->line_log.size(), context.line_log.size());
}

}  // namespace
}  // namespace sorvel::print
