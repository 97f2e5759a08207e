// The page frame of the print composition: the fit rule, margins by page parity, folios,
// trim and bleed boxes, chapter ranges.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "src/domain/layout/drawing/layout_canvas.hpp"
#include "src/domain/layout/headings/chapter_number.hpp"
#include "src/export/print/blocks/paragraphs/paragraph_placement.hpp"
#include "src/export/print/context/writer_context.hpp"
#include "src/export/print/driver/document_builder.hpp"
#include "src/export/print/driver/pdf_export.hpp"
#include "tests/print/note_lines.hpp"

namespace sorvel::print {
namespace {
using testing::note_lines;
using testing::note_texts;

std::unique_ptr<PdfWriterContext> frame(float bleed, model::StyleProfile& style, fonts::FontTable& fonts) {
  style.typography.base_font_size_pt = 10;
  style.typography.line_height_multiplier = 1;
  ContextGeometry geometry{152.4f, 228.6f, 20, 20, 22, 15, bleed};
  return make_writer_context("t", geometry, style, fonts);
}

// Without a font set a span's underline lies 0.12 em below the baseline and is 0.055 em thick;
// a superscript's em is 0.65 of the size, times the span's own scale.
TEST(PageFrame, UnderlineMetricsWithoutAFaceAreFractionsOfTheSpansEm) {
  fonts::FontTable fonts;
  domain::StyledSpan plain;
  plain.text = "word";
  domain::StyledSpan raised = plain;
  raised.superscript = true;
  raised.scale = 2;
  const struct {
    const domain::StyledSpan* span;
    float em_mm;
  } cases[] = {{&plain, 10 * mm_per_pt}, {&raised, 10 * 0.65f * 2 * mm_per_pt}};
  for (const auto& c : cases) {
    const auto metrics = domain::span_underline_metrics(fonts, *c.span, {}, 10);
    EXPECT_NEAR(metrics.position, 0.12f * c.em_mm, 1e-5);
    EXPECT_NEAR(metrics.thickness, 0.055f * c.em_mm, 1e-5);
  }
}

TEST(PageFrame, ALineEndingOnTheLimitFitsAndOneBelowItDoesNot) {
  model::StyleProfile style;
  fonts::FontTable fonts;
  auto c = frame(0, style, fonts);
  float h = c->line_height(10);
  c->cursor_y_mm = c->margin_bottom_mm + h;
  EXPECT_TRUE(line_fits(*c, h));
  c->cursor_y_mm -= 0.001f;
  EXPECT_FALSE(line_fits(*c, h));
  c->note_reserve_mm = 5;
  c->cursor_y_mm = c->margin_bottom_mm + 5 + h;
  EXPECT_TRUE(line_fits(*c, h));
}

TEST(PageFrame, MarginsSwapByParityAndFoliosCountByMatter) {
  model::StyleProfile style;
  fonts::FontTable fonts;
  auto c = frame(0, style, fonts);
  EXPECT_EQ(c->margin_left_mm, c->margin_inner_mm);
  start_new_page(*c);
  EXPECT_EQ(c->margin_left_mm, c->margin_outer_mm);
  EXPECT_EQ(c->front_folio, 2u);
  EXPECT_EQ(page_label(*c), "ii");
  start_new_page(*c);
  EXPECT_EQ(c->margin_left_mm, c->margin_inner_mm);
  EXPECT_EQ(c->body_folio, 0u);
  c->in_body_matter = true;
  start_new_page(*c);
  EXPECT_EQ(c->body_folio, 1u);
  EXPECT_EQ(page_label(*c), "1");
  EXPECT_EQ(c->pages.size(), 4u);
  EXPECT_EQ(c->pages.back().role, PageRole::body);
}

TEST(PageFrame, ANewPageEndsTheWrapRegionOfTheOldOne) {
  model::StyleProfile style;
  fonts::FontTable fonts;
  auto c = frame(0, style, fonts);
  c->text_wrap_region = TextWrapRegion{30, 80, 150, 100, 95, WrapSide::right, c->page_count};
  start_new_page(*c);
  EXPECT_EQ(c->text_wrap_region.side, WrapSide::none);
  EXPECT_FLOAT_EQ(c->cursor_y_mm, c->page_height_mm - c->margin_top_mm);
}

// Inner 22 mm, outer 15 mm on a 152.4 mm page: a 115.4 mm measure on every page. Every break
// finishes the page and opens the next one from the top, whatever the cursor had reached.
TEST(PageFrame, EveryBreakFinishesThePageAndKeepsTheMeasure) {
  model::StyleProfile style;
  fonts::FontTable fonts;
  auto c = frame(0, style, fonts);
  std::vector<std::pair<float, float>> finished_margins;  // what the furniture was drawn against
  c->page_finisher = [&](PdfWriterContext& page) {
    finished_margins.emplace_back(page.margin_left_mm, page.margin_right_mm);
  };
  for (const float cursor : {150.0f, 40.0f}) {
    c->cursor_y_mm = cursor;
    c->page_suppresses_head = c->page_opens_chapter = c->page_has_art = true;
    start_new_page(*c);
    EXPECT_FALSE(c->page_suppresses_head || c->page_opens_chapter || c->page_has_art)
        << "the page's own flags";
    EXPECT_FLOAT_EQ(c->cursor_y_mm, c->page_height_mm - c->margin_top_mm);
    EXPECT_NEAR(c->content_width_mm(), 115.4f, 1e-3f);
  }
  EXPECT_EQ(c->pages.size(), 3u);
  ASSERT_EQ(finished_margins.size(), 2u);
  EXPECT_EQ(finished_margins[0], (std::pair<float, float>{22, 15}));
  EXPECT_EQ(finished_margins[1], (std::pair<float, float>{15, 22}));
}

TEST(PageFrame, RightAlignedTextWiderThanTheMeasureStartsAtTheLeftMargin) {
  model::StyleProfile style;
  fonts::FontTable fonts;  // no faces: 0.45 em a character
  auto c = frame(0, style, fonts);
  EXPECT_NEAR(measure_text_width(*c, {}, "abcdefghij", 0, 10), 15.875f, 1e-3f);
  std::string wide(200, 'x');
  float before = c->cursor_y_mm;
  draw_aligned_line(*c, wide, 10, 0, {}, Alignment::right);
  EXPECT_FLOAT_EQ(c->cursor_y_mm, before - c->line_height(10));
}

// The x of every text placement on the current page, in mm.
std::vector<double> text_positions_mm(PdfWriterContext& c) {
  std::vector<double> xs;
  for (const auto& op : c.current_layer().operations)
    if (op.op == "Td") xs.push_back(std::get<double>(op.operands.at(0).value) / pt_per_mm);
  return xs;
}

// A tracked line in a standard face is spaced by the text state, which is set back after it:
// the text state outlives its text object, and the next line is not tracked.
TEST(PageFrame, ATrackedLineInAStandardFaceLeavesLaterTextUntracked) {
  model::StyleProfile style;
  fonts::FontTable fonts;  // no faces at all
  auto c = frame(0, style, fonts);
  draw_aligned_line(*c, "Spaced", 10, 0, {}, Alignment::left, true, 0.1f);
  draw_aligned_line(*c, "Plain", 10, 0, {}, Alignment::left);
  draw_aligned_line(*c, "Off", 10, 0, {}, Alignment::left, false, 0.1f);  // tracking off: its em unused
  std::vector<double> spacing;
  for (const auto& op : c->current_layer().operations)
    if (op.op == "Tc") spacing.push_back(std::get<double>(op.operands.at(0).value));
  EXPECT_EQ(spacing, (std::vector<double>{1.0, 0.0}));
}

// Wrapped text is placed by its alignment word (any word but "left" and "right" centres) and
// tracked when tracking is on: a tracked right-aligned line starts further left by its spacing.
// Text at x stands on the cursor's line and leaves the cursor where it was.
TEST(PageFrame, WrappedTextTakesAnAlignmentWordAndTracking) {
  model::StyleProfile style;
  fonts::FontTable fonts;  // no faces: 0.45 em a character
  auto c = frame(0, style, fonts);
  const float width = measure_text_width(*c, {}, "abcd", 0, 10);
  draw_wrapped_aligned_text(*c, "abcd", 10, 0, {}, "right");
  draw_wrapped_aligned_text(*c, "abcd", 10, 0, {}, "right", true, 0.1f);
  draw_wrapped_aligned_text(*c, "abcd", 10, 0, {}, "right", false, 0.1f);
  draw_wrapped_aligned_text(*c, "abcd", 10, 0, {}, "middle");
  const float cursor = c->cursor_y_mm;
  draw_text_at(*c, "At", 10, 0, 40);
  EXPECT_FLOAT_EQ(c->cursor_y_mm, cursor);
  const auto xs = text_positions_mm(*c);
  ASSERT_EQ(xs.size(), 5u);
  const float right = c->page_width_mm - c->margin_right_mm;
  EXPECT_NEAR(xs[0], right - width, 1e-3);
  EXPECT_NEAR(xs[1], right - width - 10 * 0.1f * 4 * mm_per_pt, 1e-3);
  EXPECT_NEAR(xs[2], right - width, 1e-3) << "tracking off";
  EXPECT_NEAR(xs[3], c->margin_left_mm + (c->content_width_mm() - width) / 2, 1e-3);
  EXPECT_NEAR(xs[4], 40, 1e-3);
}

TEST(PageFrame, ASlotWithoutAFontSetStillPrintsItsLineInAStandardFace) {
  model::StyleProfile style;
  fonts::FontTable fonts;  // no faces at all
  auto c = frame(0, style, fonts);
  draw_aligned_line(*c, std::string(200, 'x'), 10, 0, {}, Alignment::right);
  draw_aligned_line(*c, "Left", 10, 1, {}, Alignment::left);
  draw_text_at_position(*c, "At", 10, 3, {}, 40, 100);
  const auto xs = text_positions_mm(*c);
  ASSERT_EQ(xs.size(), 3u);
  // Right alignment of a line wider than the measure starts at the left margin, not left of it.
  EXPECT_NEAR(xs[0], c->margin_left_mm, 1e-3);
  EXPECT_NEAR(xs[1], c->margin_left_mm, 1e-3);
  EXPECT_NEAR(xs[2], 40, 1e-3);
  auto bytes = pdfwriter::save_pdf_document(*c->document);
  ASSERT_TRUE(bytes);
}

TEST(PageFrame, RomanLabels) {
  for (auto [n, text] : std::vector<std::pair<std::uint32_t, std::string>>{
           {0, "0"}, {4, "iv"}, {9, "ix"}, {14, "xiv"}, {1994, "mcmxciv"}, {4000, "mmmm"}}) {
    EXPECT_EQ(domain::to_roman_lower(n), text) << n;
  }
}

TEST(PageFrame, TheFirstPlacementOfAnAnchorWins) {
  model::StyleProfile style;
  fonts::FontTable fonts;
  auto c = frame(0, style, fonts);
  start_new_page(*c);
  start_new_page(*c);
  record_anchor_page(*c, "a");
  start_new_page(*c);
  record_anchor_pages(*c, {PlacedItem{}, PlacedItem{"a"}, PlacedItem{"b"}});
  EXPECT_EQ(c->anchor_pages["a"], 3u);
  EXPECT_EQ(c->anchor_labels["a"], "iii");
  EXPECT_EQ(c->anchor_pages["b"], 4u);
  EXPECT_EQ(c->anchor_labels["b"], "iv");
  // Items without an anchor record nothing.
  record_anchor_pages(*c, {PlacedItem{}, PlacedItem{}});
  EXPECT_EQ(c->anchor_pages.size(), 2u);
  EXPECT_EQ(c->anchor_labels.size(), 2u);
}

TEST(PageFrame, ChapterRangesEndBeforeTheNextStartAndTheLastAtTheLastPage) {
  auto ranges = chapter_page_ranges({{"a", 3}, {"b", 9}, {"c", 20}, {"part/p", 2}}, 20);
  EXPECT_EQ(ranges["chapter/a"], std::make_pair(3u, 8u));
  EXPECT_EQ(ranges["chapter/b"], std::make_pair(9u, 19u));
  EXPECT_EQ(ranges["chapter/c"], std::make_pair(20u, 20u));
  EXPECT_EQ(ranges.count("chapter/p"), 0u);
  // Two short chapters opening on one page: the first ends there, the later one (in the book's
  // order, not the ids') runs to the page before the next start.
  auto shared = chapter_page_ranges({{"a", 3}, {"b", 3}, {"c", 9}}, 12, {"b", "a", "c"});
  EXPECT_EQ(shared["chapter/b"], std::make_pair(3u, 3u));
  EXPECT_EQ(shared["chapter/a"], std::make_pair(3u, 8u));
  EXPECT_EQ(shared["chapter/c"], std::make_pair(9u, 12u));
  // The last chapter starting on the last page keeps that page alone.
  EXPECT_EQ(chapter_page_ranges({{"a", 2}, {"z", 12}}, 12)["chapter/z"], std::make_pair(12u, 12u));
}

// The map a measuring composition gives: chapters by their starts to the interior's last page,
// passages widened over every page they were met on.
TEST(PageFrame, TheAnchorPageMapJoinsChapterAndPassageRanges) {
  PdfBuildResult measured;
  measured.pages.resize(20);
  measured.chapter_start_pages = {{"a", 3}, {"b", 3}, {"c", 9}};
  measured.chapter_start_order = {"b", "a", "c"};
  measured.passage_anchors = {{"p", 12}, {"p", 9}, {"p", 15}, {"q", 4}};
  const AnchorPageMap expected = {{"chapter/a", {3, 8}},
                                  {"chapter/b", {3, 3}},
                                  {"chapter/c", {9, 20}},
                                  {"passage/p", {9, 15}},
                                  {"passage/q", {4, 4}}};
  EXPECT_EQ(build_anchor_page_map(measured), expected);
}

// The TrimBox and BleedBox arrays of the saved pages, in page order, as numbers.
std::vector<std::vector<double>> boxes_of(const std::string& pdf, const std::string& key) {
  std::vector<std::vector<double>> boxes;
  for (std::size_t at = pdf.find("/" + key + " ["); at != std::string::npos;
       at = pdf.find("/" + key + " [", at + 1)) {
    std::istringstream numbers(pdf.substr(at + key.size() + 3, pdf.find(']', at) - at - key.size() - 3));
    std::vector<double> box(4);
    numbers >> box[0] >> box[1] >> box[2] >> box[3];
    boxes.push_back(box);
  }
  return boxes;
}

void expect_box(const std::vector<double>& box, std::vector<double> expected) {
  ASSERT_EQ(box.size(), 4u);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(box[i], expected[i], 0.1) << i;
}

TEST(PageFrame, TrimAndBleedBoxesFollowTheOuterEdge) {
  model::StyleProfile style;
  fonts::FontTable fonts;
  // 155.575 × 234.95 mm pages: 152.4 × 228.6 mm trim with a 3.175 mm bleed.
  ContextGeometry geometry{152.4f, 228.6f, 20, 20, 22, 15, 3.175f};
  auto c = make_writer_context("t", geometry, style, fonts);
  start_new_page(*c);
  auto bytes = pdfwriter::save_pdf_document(*c->document);
  ASSERT_TRUE(bytes) << bytes.error().display_text();
  auto trims = boxes_of(*bytes, "TrimBox");
  auto bleeds = boxes_of(*bytes, "BleedBox");
  ASSERT_EQ(trims.size(), 2u);
  ASSERT_EQ(bleeds.size(), 2u);
  expect_box(trims[0], {0, 9, 432, 657});
  expect_box(trims[1], {9, 9, 441, 657});
  for (const auto& bleed : bleeds) expect_box(bleed, {0, 0, 441, 666});

  // Without bleed the composition adds no BleedBox (the writer keeps its own trim).
  ContextGeometry plain{152.4f, 228.6f, 20, 20, 22, 15, 0};
  auto d = make_writer_context("t", plain, style, fonts);
  auto without = pdfwriter::save_pdf_document(*d->document);
  ASSERT_TRUE(without);
  EXPECT_TRUE(boxes_of(*without, "BleedBox").empty());
}

// 12 pt notes on a 1.2 leading: a note line is 5.08 mm, and the first needs 12.7 mm of room
// (one and a half lines stand above the notes), two need 17.78 mm.
std::unique_ptr<PdfWriterContext> note_frame(model::StyleProfile& style, fonts::FontTable& fonts,
                                             float room_mm) {
  auto c = frame(0, style, fonts);
  style.typography.line_height_multiplier = 1.2f;
  c->cursor_y_mm = c->margin_bottom_mm + room_mm;
  return c;
}

TEST(NoteArea, TheNotesTakeTheRoomBelowTheCallingLineAndTheRestWaits) {
  model::StyleProfile style;
  fonts::FontTable fonts;
  const auto two = note_lines({"first", "second"});
  {
    auto c = note_frame(style, fonts, 15);
    queue_note_lines(*c, "n1", two, 12, 0, true);
    ASSERT_EQ(c->page_notes.size(), 1u);
    EXPECT_EQ(note_texts(c->page_notes[0].lines), std::vector<std::string>{"first"});
    EXPECT_EQ(note_texts(c->carried_note_lines), std::vector<std::string>{"second"});
    EXPECT_NEAR(c->note_reserve_mm, 12.7, 1e-3);
    EXPECT_EQ(c->note_size_pt, 12);
  }
  {
    // The calling line's own height comes off the room first: 20 mm less a 5 mm line leaves
    // room for one.
    auto c = note_frame(style, fonts, 20);
    queue_note_lines(*c, "n1", two, 12, 5, true);
    EXPECT_EQ(c->note_line_count, 1u);
    c = note_frame(style, fonts, 20);
    queue_note_lines(*c, "n1", two, 12, 0, true);
    EXPECT_EQ(c->note_line_count, 2u);
    EXPECT_TRUE(c->carried_note_lines.empty());
  }
  {
    // High on the page the notes still take at most half the text block (94.3 mm here).
    auto c = note_frame(style, fonts, 180);
    queue_note_lines(*c, "n1", note_lines(std::vector<std::string>(40, "line")), 12, 0, true);
    EXPECT_EQ(c->note_line_count, 17u);
    EXPECT_EQ(c->carried_note_lines.size(), 23u);
  }
}

TEST(NoteArea, ANoteWithNoRoomBreaksThePageOrWaitsWhole) {
  model::StyleProfile style;
  fonts::FontTable fonts;
  const auto two = note_lines({"first", "second"});
  {
    auto c = note_frame(style, fonts, 10);
    queue_note_lines(*c, "", two, 12, 0, false);
    EXPECT_EQ(note_texts(c->carried_note_lines), note_texts(two));
    EXPECT_TRUE(c->page_notes.empty());
    EXPECT_EQ(c->note_reserve_mm, 0);
    EXPECT_EQ(c->note_line_count, 0u);
    EXPECT_EQ(c->page_count, 1u);
  }
  {
    auto c = note_frame(style, fonts, 10);
    queue_note_lines(*c, "n1", two, 12, 0, true);
    EXPECT_EQ(c->page_count, 2u);
    ASSERT_EQ(c->page_notes.size(), 1u);
    EXPECT_EQ(note_texts(c->page_notes[0].lines), note_texts(two));
    EXPECT_TRUE(c->carried_note_lines.empty());
  }
}

// The rest of a long note that is still waiting is not dropped when a later note on the same
// line leaves lines over too: both wait, the earlier note's first.
TEST(NoteArea, LinesStillWaitingStayAheadOfALaterNotesRest) {
  model::StyleProfile style;
  fonts::FontTable fonts;
  auto c = note_frame(style, fonts, 15);
  c->carried_note_lines = note_lines({"long note, its last line"});
  queue_note_lines(*c, "n2", note_lines({"first", "second"}), 12, 0, true);
  ASSERT_EQ(c->page_notes.size(), 1u);
  EXPECT_EQ(note_texts(c->page_notes[0].lines), std::vector<std::string>{"first"});
  EXPECT_EQ(note_texts(c->carried_note_lines),
            (std::vector<std::string>{"long note, its last line", "second"}));
}

// Without a body font a note is wrapped by length across the page's text width at 0.85 of the
// calling line's size, once, at its first reference; an id the table lacks prints nothing.
TEST(NoteArea, ALineQueuesTheNotesItCallsOnceAndWrapsThemByLengthWithoutAFont) {
  model::StyleProfile style;
  fonts::FontTable fonts;
  auto c = frame(0, style, fonts);
  std::string text;
  for (int i = 0; i < 12; ++i) text += "the keeper's log ran on ";
  c->note_table["n1"] = NoteEntry{"1", {plain_run(text)}};
  domain::SpanLine line(3);
  line[0].text = "light";
  line[0].footnote_ref = "n1";
  line[1].text = "gone";
  line[1].footnote_ref = "nowhere";
  line[2].text = "again";
  line[2].footnote_ref = "n1";
  place_line_footnotes(*c, line, 5, 10);
  place_line_footnotes(*c, line, 5, 10);
  ASSERT_EQ(c->page_notes.size(), 1u);
  const auto lines = note_texts(c->page_notes[0].lines);
  EXPECT_EQ(c->page_notes[0].marker, "n1");
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0].rfind("[1] the keeper's", 0), 0u) << lines[0];
  // 115.4 mm ÷ (0.45 × 8.5 pt) holds 85 characters.
  for (const auto& l : lines) EXPECT_LE(l.size(), 85u) << l;
  EXPECT_GT(lines[0].size() + 17, 85u) << lines[0];
  EXPECT_EQ(lines[1].rfind("[", 0), std::string::npos);
  EXPECT_EQ(c->note_size_pt, 8.5f);
  EXPECT_TRUE(c->placed_note_ids.count("n1"));
}

TEST(NoteArea, ARuleIsDrawnInTheBookColour) {
  model::StyleProfile style;
  fonts::FontTable fonts;
  auto c = frame(0, style, fonts);
  c->default_color = {0.2f, 0.4f, 0.6f};
  pdfwriter::layer_set_color(c->current_layer(), pdfwriter::PaintTarget::outline,
                             pdfwriter::RgbColor{1, 0, 0});
  draw_rule(*c, 10, 10, 50, 10);
  const auto& ops = c->current_layer().operations;
  auto stroke = std::find_if(ops.rbegin(), ops.rend(), [](const auto& op) { return op.op == "RG"; });
  ASSERT_NE(stroke, ops.rend());
  EXPECT_NEAR(std::get<double>(stroke->operands.at(0).value), 0.2, 1e-6);
  EXPECT_NEAR(std::get<double>(stroke->operands.at(2).value), 0.6, 1e-6);
  auto width = std::find_if(ops.rbegin(), ops.rend(), [](const auto& op) { return op.op == "w"; });
  ASSERT_NE(width, ops.rend());
  EXPECT_NEAR(std::get<double>(width->operands.at(0).value), 0.4, 1e-9);
}

// The red of every fill colour set on the current page, in order.
std::vector<double> fill_reds(PdfWriterContext& c) {
  std::vector<double> reds;
  for (const auto& op : c.current_layer().operations)
    if (op.op == "rg") reds.push_back(std::get<double>(op.operands.at(0).value));
  return reds;
}

// A coloured title that runs onto a new page keeps its colour there; the old page's furniture is
// drawn in the book colour.
TEST(PageFrame, ATextColourInForceCarriesOverAPageBreak) {
  model::StyleProfile style;
  fonts::FontTable fonts;
  auto c = frame(0, style, fonts);
  std::vector<double> reds_at_finish;
  c->page_finisher = [&](PdfWriterContext& page) { reds_at_finish = fill_reds(page); };
  with_text_color(*c, pdfwriter::RgbColor{0.8f, 0.1f, 0.1f}, [&] {
    draw_aligned_line(*c, "Title", 10, 0, {}, Alignment::left);
    start_new_page(*c);
    ASSERT_FALSE(fill_reds(*c).empty());
    EXPECT_NEAR(fill_reds(*c).back(), 0.8, 1e-6);
    draw_aligned_line(*c, "runs on", 10, 0, {}, Alignment::left);
  });
  ASSERT_FALSE(reds_at_finish.empty());
  EXPECT_EQ(reds_at_finish.back(), 0);
  EXPECT_FALSE(c->text_color_override);
  EXPECT_EQ(fill_reds(*c).back(), 0);
  // Without a colour nothing is set.
  const auto before = c->current_layer().operation_count();
  with_text_color(*c, std::nullopt, [] {});
  EXPECT_EQ(c->current_layer().operation_count(), before);
}

}  // namespace
}  // namespace sorvel::print
