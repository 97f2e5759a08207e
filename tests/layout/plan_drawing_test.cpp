// Spans, frames and headings drawn on a real PDF layer with no fonts loaded (standard Times,
// 0.45 em per character), read back from the layer's operations.
#include "src/domain/layout/drawing/plan_drawing.hpp"

#include <gtest/gtest.h>

#include "src/domain/layout/drawing/page_decoration.hpp"
#include "src/domain/layout/measuring/font_table_measurer.hpp"

namespace sorvel::domain {
namespace {

namespace pw = pdfwriter;
constexpr double pt = 2.834646;

struct Writer {
  pw::NewPdfDocument made = pw::new_pdf_document("t", 100 * pt, 200 * pt, "body");
  fonts::DocumentFonts fonts{*made.document};
  fonts::FontTable table;
  FontTableMeasurer measurer{table};
  LayoutCanvas canvas{fonts, table, made.layer};

  std::vector<std::string> ops() {
    std::vector<std::string> out;
    for (const auto& o : canvas.layer_record()->operations) out.push_back(o.op);
    return out;
  }
  std::vector<std::vector<double>> operands(std::string_view op) {
    std::vector<std::vector<double>> out;
    for (const auto& o : canvas.layer_record()->operations) {
      if (o.op != op) continue;
      std::vector<double> numbers;
      for (const auto& v : o.operands)
        if (auto d = std::get_if<double>(&v.value)) numbers.push_back(*d);
      out.push_back(numbers);
    }
    return out;
  }
};

// Synthetic small capitals: each run starts past the one before and its tracking, the
// allowance per spacing unit at the span's size (lower-case runs drawn at 0.8 of it).
TEST(SpanDrawing, SyntheticSmallCapitalRunsAdvanceByTheirTracking) {
  Writer w;
  w.canvas.small_caps_tracking_em = 0.05f;
  StyledSpan span;
  span.text = "MacArthur";
  span.small_caps = true;
  draw_text_span(w.canvas, w.measurer, span, TextSlot{}, 10, 5, 100);
  const auto tm = w.operands("Tm");
  ASSERT_EQ(tm.size(), 4u);  // "M", "AC", "A", "RTHUR"
  const fonts::FontSlot slot = font_slot_for(TextSlot{});
  const double allowance = 0.05 * 10 * 0.35277778;
  const struct {
    const char* run;
    float size;
  } runs[] = {{"M", 10}, {"AC", 8}, {"A", 10}};
  double x = 5;
  for (std::size_t i = 0; i < std::size(runs); ++i) {
    EXPECT_NEAR(tm[i][4] / pt, x, 1e-3) << i;
    x += text_width_in_slot(w.table, slot, 0, runs[i].run, runs[i].size) +
         allowance * std::string_view(runs[i].run).size();
  }
  EXPECT_NEAR(tm[3][4] / pt, x, 1e-3);
  // Without a face of the book's, each run is spaced by the text state, set back after it so
  // that later text is untracked.
  const auto tc = w.operands("Tc");
  ASSERT_EQ(tc.size(), 8u);
  for (std::size_t i = 0; i < tc.size(); ++i) EXPECT_NEAR(tc[i][0], i % 2 == 0 ? 0.5 : 0.0, 1e-6) << i;
}

TEST(SpanDrawing, SuperscriptRaisedSmallerColouredAndUnderlined) {
  Writer w;
  w.canvas.text_colour = {0.1f, 0.1f, 0.1f};
  StyledSpan span;
  span.text = "2";
  span.superscript = true;
  span.underline = true;
  span.colour = SpanColour{1, 0, 0};
  draw_text_span(w.canvas, w.measurer, span, TextSlot{}, 10, 5, 100);
  auto tf = w.operands("Tf");
  ASSERT_EQ(tf.size(), 1u);
  EXPECT_NEAR(tf[0][0], 6.5, 1e-6);
  EXPECT_NEAR(w.operands("Tm")[0][5] / pt, 100 + 0.33 * 6.5 * 0.35277778, 1e-4);
  // Fill colour: the span's, the band in it, then back to the default.
  auto fills = w.operands("rg");
  ASSERT_GE(fills.size(), 2u);
  EXPECT_EQ(fills.front(), (std::vector<double>{1, 0, 0}));
  EXPECT_NEAR(fills.back()[0], 0.1, 1e-6);
  EXPECT_EQ(w.operands("f").size(), 1u);  // the underline band
}

TEST(SpanDrawing, JustifiedLineSpreadsTheGapsToTheMeasure) {
  Writer w;
  SpanLine line(3);
  line[0].text = "aa";
  line[1].text = "bb";
  line[2].text = "cc";
  line[0].space_after = line[1].space_after = true;
  const double ch = 11 * 0.45 * 0.35277778;
  const float measure = static_cast<float>(6 * ch + 2 * 1.5 * ch);  // gaps of 1.5 blanks
  draw_span_line(w.canvas, w.measurer, line, TextSlot{}, 11, 10, measure, 50, true);
  auto tm = w.operands("Tm");
  ASSERT_EQ(tm.size(), 3u);
  EXPECT_NEAR(tm[2][4] / pt, 10 + 4 * ch + 2 * 1.5 * ch, 1e-3);
  // Not justified: natural blanks.
  Writer natural;
  draw_span_line(natural.canvas, natural.measurer, line, TextSlot{}, 11, 10, measure, 50, false);
  EXPECT_NEAR(natural.operands("Tm")[2][4] / pt, 10 + 6 * ch, 1e-3);
}

// A flow over one writer: a new page swaps the margins (a verso after a recto) and puts the
// baseline at the top; the lines handed over for the index are kept with their page.
class SwappingFlow : public PageFlow {
 public:
  explicit SwappingFlow(float baseline) : baseline_(baseline) {
    page_.width = 100;
    page_.height = 200;
    page_.top_margin = page_.bottom_margin = 20;
    page_.left_edge = 20;
    page_.right_margin = 65;
  }
  LayoutCanvas& canvas() override { return writer.canvas; }
  const FinishingPage& page() const override { return page_; }
  float baseline() const override { return baseline_; }
  void set_baseline(float y) override { baseline_ = y; }
  float footnote_reserve() const override { return 0; }
  float line_spacing() const override { return 1; }
  void start_new_page() override {
    ++page_number;
    std::swap(page_.left_edge, page_.right_margin);
    baseline_ = page_.height - page_.top_margin;
  }
  void record_line(const SpanLine& line, float baseline) override {
    std::string refs;
    for (const auto& span : line)
      if (span.index_ref) refs += *span.index_ref;
    recorded.push_back({page_number, baseline, refs});
  }
  struct Recorded {
    int page;
    float baseline;
    std::string index_refs;
  };
  Writer writer;
  FinishingPage page_;
  float baseline_;
  int page_number = 1;
  std::vector<Recorded> recorded;
};

// Two lines of a 15 pt heading in a 15 mm measure, the second one past the foot of the page: it
// goes to the next page, is aligned on that page's margins, and its index mark is recorded there.
TEST(StyledHeadingDrawing, ALineOnANewPageIsAlignedOnItsMarginsAndRecordedThere) {
  model::StyleProfile profile;
  profile.typography.base_font_size_pt = 10;
  profile.typography.line_height_multiplier = 1.5f;
  std::vector<model::TextRun> runs(2);
  runs[0].text = "Alpha ";
  runs[1].text = "Beta";
  runs[1].index_ref = "beta";
  const double ch = 15 * 0.45 * 0.35277778;  // Times at 15 pt, bold alike
  const float base = 10 * mm_per_point, advance = 15 * mm_per_point * 1.5f;
  const struct {
    const char* alignment;
    double first_x, second_x;
  } cases[] = {
      {"left", 20, 65},
      {"right", 100 - 65 - 6 * ch, 100 - 20 - 4 * ch},  // a line's last blank counts
      {"center", (100 - 6 * ch) / 2, (100 - 4 * ch) / 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.alignment);
    SwappingFlow flow(33);
    draw_heading_runs(flow, flow.writer.measurer, profile, 2, runs, c.alignment);
    const auto tm = flow.writer.operands("Tm");
    ASSERT_EQ(tm.size(), 2u);
    EXPECT_NEAR(tm[0][4] / pt, c.first_x, 1e-3);
    EXPECT_NEAR(tm[1][4] / pt, c.second_x, 1e-3);
    EXPECT_NEAR(tm[0][5] / pt, 33 - 0.5 * base, 1e-3);
    EXPECT_NEAR(tm[1][5] / pt, 180, 1e-3);
    ASSERT_EQ(flow.recorded.size(), 2u);
    EXPECT_EQ(flow.recorded[0].page, 1);
    EXPECT_EQ(flow.recorded[0].index_refs, "");
    EXPECT_EQ(flow.recorded[1].page, 2);
    EXPECT_NEAR(flow.recorded[1].baseline, 180, 1e-4);
    EXPECT_EQ(flow.recorded[1].index_refs, "beta");
    EXPECT_NEAR(flow.baseline(), 180 - advance - 0.25f * base, 1e-3);
  }
}

TEST(TextFrameDrawing, ClippedToItsBoxAndOverflowRecordedOncePerPage) {
  Writer w;
  PageTextFrame frame;
  frame.id = "f1";
  frame.x = 0.1f;
  frame.y = 0.1f;
  frame.width = 0.5f;
  frame.height = 0.02f;  // 4 mm: one line of 10 pt fits, the second does not
  frame.size = 10;
  frame.runs = {model::TextRun{}};
  frame.runs[0].text = "first\nsecond";
  FrameOverflows overflows;
  draw_page_text_frame(w.canvas, w.measurer, frame, 100, 200, 5, overflows);
  draw_page_text_frame(w.canvas, w.measurer, frame, 100, 200, 5, overflows);
  auto ops = w.ops();
  ASSERT_GE(ops.size(), 5u);
  EXPECT_EQ((std::vector<std::string>(ops.begin(), ops.begin() + 4)),
            (std::vector<std::string>{"q", "re", "W", "n"}));
  EXPECT_EQ(ops.back(), "Q");
  EXPECT_EQ(w.operands("Tj").size(), 2u);  // "first" on each drawing
  EXPECT_EQ(overflows, (FrameOverflows{{5, {"f1"}}}));
}

TEST(PageDecoration, BehindPassOnceFramesBySideAndPositionRecorded) {
  Writer w;
  PageDecoration page;
  PageTextFrame behind;
  behind.id = "b";
  behind.layer = "behind";
  behind.width = behind.height = 0.5f;
  behind.runs = {model::TextRun{}};
  behind.runs[0].text = "under";
  PageTextFrame front = behind;
  front.id = "f";
  front.layer = "front";
  front.runs[0].text = "over";
  page.frames = {behind, front};
  page.has_decorative_entries = true;
  FrameOverflows overflows;
  draw_page_decoration_layer(w.canvas, w.measurer, page, 100, 200, 1, true, overflows);
  const auto after_behind = w.ops().size();
  EXPECT_EQ(page.decorative_position, after_behind);
  draw_page_decoration_layer(w.canvas, w.measurer, page, 100, 200, 1, true, overflows);
  EXPECT_EQ(w.ops().size(), after_behind);
  draw_page_decoration_layer(w.canvas, w.measurer, page, 100, 200, 1, false, overflows);
  EXPECT_EQ(w.operands("Tj").size(), 2u);
}

}  // namespace
}  // namespace sorvel::domain
