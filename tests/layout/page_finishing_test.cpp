// Finishing pages and contents entries drawn on real PDF layers, read back from the layer's
// operations. No font is loaded, so text goes out in the standard Times faces and measures
// 0.45 em per character.
#include <gtest/gtest.h>

#include <cmath>

#include "src/domain/layout/drawing/contents_entry.hpp"
#include "src/fonts/shaping/measuring.hpp"
#include "src/fonts/faces/font_loader.hpp"
#include "src/domain/layout/headings/heading_height.hpp"
#include "src/domain/layout/page/running_heads.hpp"
#include "tests/layout/layout_test_support.hpp"

namespace sorvel::domain {
namespace {

namespace pw = pdfwriter;

constexpr float pt = 2.834646f;

struct Writer {
  pw::NewPdfDocument made = pw::new_pdf_document("t", 100 * pt, 279 * pt, "body");
  fonts::DocumentFonts fonts{*made.document};
  fonts::FontTable table;
  LayoutCanvas canvas{fonts, table, made.layer};
  const pw::PdfLayer& layer() { return *canvas.layer_record(); }

  std::vector<std::vector<double>> operands(std::string_view op) {
    std::vector<std::vector<double>> out;
    for (const auto& o : layer().operations) {
      if (o.op != op) continue;
      std::vector<double> numbers;
      for (const auto& v : o.operands)
        if (auto d = std::get_if<double>(&v.value)) numbers.push_back(*d);
      out.push_back(numbers);
    }
    return out;
  }
  // Baselines (mm) of every text drawn, in order.
  std::vector<double> text_baselines() {
    std::vector<double> ys;
    for (auto& m : operands("Tm")) ys.push_back(m[5] / pt);
    return ys;
  }
  std::size_t count(std::string_view op) { return operands(op).size(); }
};

FinishingPage page_without_bleed() {
  FinishingPage page;
  page.width = 100;
  page.height = 279;
  page.top_margin = 20;
  page.bottom_margin = 20;
  page.inner_margin = page.outer_margin = 10;
  page.left_edge = 10;
  page.right_margin = 10;
  return page;
}

model::StyleProfile profile_with(std::optional<model::PageFurnitureStyle> furniture) {
  model::StyleProfile profile;
  profile.typography.base_font_size_pt = 10;
  profile.typography.line_height_multiplier = 1.5f;
  profile.page_furniture = std::move(furniture);
  return profile;
}

PageFinishing head_only(std::string position) {
  PageFinishing state;
  state.shows_running_head = true;
  state.right_head_text = state.left_head_text = "Head";
  state.page_number_position = std::move(position);
  state.page_number = 3;
  return state;
}

TEST(RunningHeads, BaselineFromTheTopMarginByFolioPosition) {
  struct Case {
    std::string position;
    double baseline;
  };
  for (const Case& c : {Case{"bottom_center", 268.0}, Case{"top_outside", 263.0}}) {
    Writer w;
    testing::FixedMeasurer measurer;
    auto profile = profile_with(std::nullopt);
    PageFinishing state = head_only(c.position);
    draw_running_heads(w.canvas, page_without_bleed(), state, {profile, measurer});
    ASSERT_EQ(w.text_baselines().size(), 1u) << c.position;
    EXPECT_NEAR(w.text_baselines()[0], c.baseline, 0.01) << c.position;
  }
}

TEST(RunningHeads, FinishingTheSamePageTwiceDrawsOnce) {
  Writer w;
  testing::FixedMeasurer measurer;
  auto profile = profile_with(std::nullopt);
  PageFinishing state = head_only("bottom_center");
  state.shows_folio = true;
  state.body_counter_active = true;
  state.body_counter = 7;
  draw_running_heads(w.canvas, page_without_bleed(), state, {profile, measurer});
  const auto after_first = w.layer().operations.size();
  draw_running_heads(w.canvas, page_without_bleed(), state, {profile, measurer});
  EXPECT_EQ(w.layer().operations.size(), after_first);
  EXPECT_EQ(w.count("Tj"), 2u);  // head and folio
}

TEST(RunningHeads, RulesFollowThePageFurnitureSwitches) {
  model::PageFurnitureStyle off;
  off.header_rule = false;
  off.footer_rule = false;
  struct Case {
    std::optional<model::PageFurnitureStyle> furniture;
    std::size_t rules;
  };
  for (const Case& c : {Case{std::nullopt, 2}, Case{model::PageFurnitureStyle{}, 2}, Case{off, 0}}) {
    Writer w;
    testing::FixedMeasurer measurer;
    auto profile = profile_with(c.furniture);
    PageFinishing state = head_only("bottom_center");
    state.shows_folio = true;
    state.front_matter_counter = 2;
    draw_running_heads(w.canvas, page_without_bleed(), state, {profile, measurer});
    EXPECT_EQ(w.count("S"), c.rules);
  }
}

TEST(RunningHeads, HeadsSitInsideTheirPageDesignLayers) {
  Writer w;
  testing::FixedMeasurer measurer;
  auto profile = profile_with(std::nullopt);
  PageFinishing state = head_only("bottom_center");
  state.shows_folio = true;
  state.front_matter_counter = 1;
  std::vector<std::string> events;
  FinishingTools tools{profile, measurer};
  tools.begin_marked_content = [&](std::string_view name) { events.emplace_back(name); };
  tools.end_marked_content = [&] { events.emplace_back("end"); };
  tools.draw_front_decoration = [&] { events.emplace_back("front"); };
  draw_running_heads(w.canvas, page_without_bleed(), state, tools);
  EXPECT_EQ(events, (std::vector<std::string>{"@header", "end", "@folio", "end", "front"}));
}

TEST(RunningHeads, FolioText) {
  auto plain = profile_with(std::nullopt);
  model::PageFurnitureStyle bengali;
  bengali.page_number_numeral_system = "bengali";
  auto bengali_profile = profile_with(bengali);
  PageFinishing state;
  state.front_matter_counter = 4;
  EXPECT_EQ(folio_text(state, plain), "iv");
  state.body_counter_active = true;
  EXPECT_EQ(folio_text(state, plain), "");  // a counter of 0 draws no folio
  state.body_counter = 12;
  EXPECT_EQ(folio_text(state, plain), "12");
  EXPECT_EQ(folio_text(state, bengali_profile), "\u09E7\u09E8");
}

TEST(RunningHeads, FootnotesSitAboveTheBottomMarginWithTheirSeparator) {
  Writer w;
  testing::FixedMeasurer measurer;
  auto profile = profile_with(std::nullopt);
  PageFinishing state;
  state.note_size_pt = 8;
  state.baseline = 150;
  state.footnote_reserve = 30;
  state.line_height_multiplier = profile.typography.line_height_multiplier;
  state.pending_notes = {PageNote{{{"a"}, {"b"}}}, PageNote{{{"c"}, {"d"}, {"e"}}}};
  draw_running_heads(w.canvas, page_without_bleed(), state, {profile, measurer});
  // h = 8 × 0.35277778 × 1.5 = 4.2333; the first baseline 5 h above the bottom margin.
  auto ys = w.text_baselines();
  ASSERT_EQ(ys.size(), 5u);
  EXPECT_NEAR(ys[0], 20 + 21.1667, 0.001);
  EXPECT_NEAR(ys[4], 20 + 4.2333, 0.001);
  auto moves = w.operands("m");
  ASSERT_EQ(moves.size(), 1u);
  // The separator a full line above the first baseline: clear of the first note's ascenders.
  EXPECT_NEAR(moves[0][1] / pt, 20 + 21.1667 + 4.2333, 0.001);
  auto ends = w.operands("l");
  EXPECT_NEAR((ends[0][0] - moves[0][0]) / pt, 80.0 / 3, 0.001);
  EXPECT_TRUE(state.pending_notes.empty());
  EXPECT_EQ(state.footnote_reserve, 0);
  EXPECT_EQ(state.baseline, 150);
}

TEST(Flipbook, FramesAdvanceOncePerLeafOnTheChosenSide) {
  PageFinishing state;
  state.flipbook = model::PrintFlipbookAnimation{"butterfly", "right", {}, {}};
  std::vector<std::uint32_t> frames;
  for (std::uint32_t page : {1u, 3u, 5u, 7u, 29u}) {
    state.page_number = page;
    ASSERT_TRUE(page_shows_flipbook_frame(state));
    frames.push_back(flipbook_frame_index(page));
  }
  EXPECT_EQ(frames, (std::vector<std::uint32_t>{0, 1, 2, 3, 0}));
  state.page_number = 2;
  EXPECT_FALSE(page_shows_flipbook_frame(state));
  state.flipbook->placement = "both";
  EXPECT_TRUE(page_shows_flipbook_frame(state));
  state.opens_chapter = true;
  state.flipbook->hide_on_chapter_openers = true;
  EXPECT_FALSE(page_shows_flipbook_frame(state));
  state.opens_chapter = false;
  state.flipbook->preset = "Butterfly";  // names match exactly
  EXPECT_FALSE(page_shows_flipbook_frame(state));
}

TEST(Flipbook, FramePlacedTwelveMillimetresWideInTheOuterMargin) {
  Writer w;
  testing::FixedMeasurer measurer;
  auto profile = profile_with(std::nullopt);
  PageFinishing state;
  state.page_number = 1;
  state.flipbook = model::PrintFlipbookAnimation{"butterfly", "both", {}, {}};
  FinishingTools tools{profile, measurer};
  std::uint32_t asked = 99;
  tools.frames = [&](std::string_view, std::uint32_t frame) -> std::optional<FramePicture> {
    asked = frame;
    // 512 × 256 half-transparent red: shrunk to 256 × 128, flattened onto white.
    FramePicture picture{512, 256, std::vector<std::uint8_t>(512 * 256 * 4, 0)};
    for (std::size_t i = 0; i < picture.rgba.size(); i += 4) {
      picture.rgba[i] = 255;
      picture.rgba[i + 3] = 128;
    }
    return picture;
  };
  FinishingPage page = page_without_bleed();
  page.bleed = 3;
  draw_running_heads(w.canvas, page, state, tools);
  EXPECT_EQ(asked, 0u);
  auto cm = w.operands("cm");
  ASSERT_EQ(cm.size(), 1u);
  EXPECT_NEAR(cm[0][0] / pt, 12.0, 0.01);                // width
  EXPECT_NEAR(cm[0][4] / pt, 100 - 3 - 1.5 - 12, 0.01);  // x on a recto page
  EXPECT_NEAR(cm[0][5] / pt, (279 - 12) / 2.0, 0.01);

  std::uint32_t width = 0, height = 0;
  FramePicture half{2, 1, {0, 0, 255, 128, 0, 0, 0, 0}};
  auto flat = flatten_frame(half, {255, 255, 255}, width, height);
  EXPECT_EQ(flat, (std::vector<std::uint8_t>{127, 127, 255, 255, 255, 255}));
}

// A flow over one writer whose pages are counted; a new page puts the baseline at the top.
class CountingFlow : public PageFlow {
 public:
  explicit CountingFlow(float baseline) : baseline_(baseline) { page_ = page_without_bleed(); }
  LayoutCanvas& canvas() override { return writer_.canvas; }
  const FinishingPage& page() const override { return page_; }
  float baseline() const override { return baseline_; }
  void set_baseline(float y) override { baseline_ = y; }
  float footnote_reserve() const override { return reserve; }
  float line_spacing() const override { return 1; }
  // The notes of the page are drawn with it: the next page starts with no reserve.
  void start_new_page() override {
    ++new_pages;
    page_breaks_at.push_back(writer_.count("Tj"));
    baseline_ = page_.height - page_.top_margin;
    reserve = 0;
  }
  Writer writer_;
  FinishingPage page_;
  float baseline_;
  float reserve = 0;
  int new_pages = 0;
  std::vector<std::size_t> page_breaks_at;
};

TEST(ContentsEntry, NumberFlushRightWithLeadersAndNoneWithoutANumber) {
  CountingFlow flow(200);
  draw_contents_entry(flow, "One", "12", 10, face_regular, 0, 1.2f);
  // Title, number, leader.
  ASSERT_EQ(flow.writer_.count("Tj"), 3u);
  auto tm = flow.writer_.operands("Tm");
  const float em = 10 * 0.45f * mm_per_point;
  EXPECT_NEAR(tm[1][4] / pt, 100 - 10 - 2 * em, 0.001);
  EXPECT_NEAR(flow.baseline(), 200 - 10 * mm_per_point * 1.2f, 0.001);

  CountingFlow bare(200);
  draw_contents_entry(bare, "One", "", 10, face_regular, 5, 1.2f);
  EXPECT_EQ(bare.writer_.count("Tj"), 1u);
  EXPECT_NEAR(bare.writer_.operands("Tm")[0][4] / pt, 15, 0.001);
}

TEST(ContentsEntry, NoLeaderWhenTheGapIsUnderThreeLeaderWidths) {
  // A number wider than the reserved roman and digit widths (16 characters) and a title that
  // fills the available width leave less than three leader widths between them.
  const float ch = 10 * 0.45f * mm_per_point;
  const std::string number = "1234567890123456";
  const auto fits = static_cast<std::size_t>(std::floor((80 - 20 * ch) / ch));
  CountingFlow flow(200);
  draw_contents_entry(flow, std::string(fits, 'x'), number, 10, face_regular, 0, 1.2f);
  EXPECT_EQ(flow.writer_.count("Tj"), 2u);
  CountingFlow shorter(200);
  draw_contents_entry(shorter, std::string(fits - 4, 'x'), number, 10, face_regular, 0, 1.2f);
  EXPECT_EQ(shorter.writer_.count("Tj"), 3u);
}

TEST(ContentsEntry, ShortEntryMovesWholeLongEntryBreaksBetweenLines) {
  // Three lines of x's at 10 pt; h = 4.2333 mm; only two fit above the bottom margin.
  const float ch = 10 * 0.45f * mm_per_point;
  const auto per_line = static_cast<std::size_t>(std::floor(80 / ch));
  const std::string word(per_line, 'x');
  const float h = 10 * mm_per_point * 1.2f;
  CountingFlow flow(20 + 2.5f * h);
  draw_contents_entry(flow, word + " " + word + " " + word, "", 10, face_regular, 0, 1.2f);
  EXPECT_EQ(flow.new_pages, 1);
  EXPECT_EQ(flow.page_breaks_at, (std::vector<std::size_t>{0}));

  // A single word longer than a page of lines is cut between clusters and breaks between lines.
  const auto lines_per_page = static_cast<std::size_t>(std::floor((279 - 40) / h));
  CountingFlow long_flow(200);
  draw_contents_entry(long_flow, std::string(per_line * (lines_per_page + 3), 'x'), "", 10, face_regular, 0,
                      1.2f);
  EXPECT_EQ(long_flow.writer_.count("Tj"), lines_per_page + 3);
  EXPECT_GE(long_flow.new_pages, 1);
  EXPECT_NE(long_flow.page_breaks_at.front(), 0u);
}

// Whether an entry fits a page of its own is judged on an empty page, which has no notes: the
// reserve for this page's notes does not make a page-high entry break between its lines.
TEST(ContentsEntry, AnEntryThatFitsAnEmptyPageMovesWholePastThisPagesNoteReserve) {
  const float ch = 10 * 0.45f * mm_per_point;
  const auto per_line = static_cast<std::size_t>(std::floor(80 / ch));
  const float h = 10 * mm_per_point * 1.2f;
  const auto lines = static_cast<std::size_t>(std::floor((279 - 40) / h));  // a full empty page
  std::string title;
  for (std::size_t i = 0; i < lines; ++i) title += (i ? " " : "") + std::string(per_line, 'x');
  CountingFlow flow(200);
  flow.reserve = 279 - 40 - static_cast<float>(lines) * h + 1;  // the entry no longer fits beside it
  draw_contents_entry(flow, title, "", 10, face_regular, 0, 1.2f);
  EXPECT_EQ(flow.writer_.count("Tj"), lines);
  EXPECT_EQ(flow.page_breaks_at, (std::vector<std::size_t>{0}));
}

TEST(ContentsEntry, WordsWiderThanTheWidthBreakBetweenGraphemeClusters) {
  const float ch = 10 * 0.45f * mm_per_point;
  fonts::FontTable table;
  // "e" + combining acute is one cluster of two characters: it never splits.
  auto lines = contents_title_lines(table, "ab e\u0301e\u0301e\u0301", 10, face_regular, 3.5f * ch);
  EXPECT_EQ(lines, (std::vector<std::string>{"ab", "e\u0301", "e\u0301", "e\u0301"}));
  EXPECT_EQ(contents_title_lines(table, "a  b", 10, face_regular, 100), (std::vector<std::string>{"a  b"}));
  EXPECT_EQ(contents_title_lines(table, "aaaa  bbbb", 10, face_regular, 5 * ch),
            (std::vector<std::string>{"aaaa", "bbbb"}));
}

TEST(ContentsEntry, AWordCutBetweenClustersIsMeasuredInTheBodysItalicForBoldItalic) {
  // Bold italic pieces are measured in the italic face: ten italic m's fill the first line
  // exactly, where the wider bold italic m's would fit fewer.
  fonts::FontTable table;
  table.body = fonts::builtin_family_set("Gelasio");
  ASSERT_TRUE(table.body && table.body->italic && table.body->bold_italic);
  const std::string ten(10, 'm');
  const float italic = fonts::measure_shaped_text(*table.body->italic, table.fallback_faces, ten, 10);
  ASSERT_GT(fonts::measure_shaped_text(*table.body->bold_italic, table.fallback_faces, ten, 10), italic + 0.01f);
  const auto lines = contents_title_lines(table, std::string(25, 'm'), 10, 3, italic + 0.001f);
  EXPECT_EQ(lines, (std::vector<std::string>{ten, ten, std::string(5, 'm')}));
}

}  // namespace
}  // namespace sorvel::domain

namespace sorvel::domain {
namespace {

TEST(HeadingTextHeight, LinesAtTheLevelsSizeTimesTheLineHeight) {
  // No fonts loaded: 0.45 em per character.
  fonts::FontTable table;
  model::StyleProfile profile;
  profile.typography.base_font_size_pt = 10;
  profile.typography.line_height_multiplier = 1.5f;
  const float em20 = 20 * mm_per_point;
  // Level 1 without a rule: 20 pt; "aaaa bbbb" is 9 characters, 4 fit in 20 mm.
  EXPECT_NEAR(heading_text_height(table, profile, 1, "aaaa bbbb", 20, 1), 2 * em20 * 1.5f, 1e-4);
  EXPECT_NEAR(heading_text_height(table, profile, 1, "aaaa bbbb", 100, 2), 2 * em20 * 1.5f, 1e-4);
  EXPECT_NEAR(heading_text_height(table, profile, 1, "", 100, 1), em20 * 1.5f, 1e-4);  // at least one line
  EXPECT_NEAR(heading_text_height(table, profile, 3, "x", 100, 1), 12 * mm_per_point * 1.5f, 1e-4);

  model::HeadingStyleRule rule;
  rule.level = 2;
  rule.font_size_pt = 10;
  rule.small_caps = true;
  rule.tracking_em = 0.5f;
  profile.heading_rules.push_back(rule);
  // Synthetic small capitals: lower-case letters at 0.8 of the size (0.36 em), a blank 0.45 em,
  // each character 0.5 em more with the tracking. "ab cd" takes 4.39 em tracked, 1.89 em not.
  const float em10 = 10 * mm_per_point;
  EXPECT_NEAR(heading_text_height(table, profile, 2, "ab cd", 4.2f * em10, 1), 2 * em10 * 1.5f, 1e-4);
  profile.heading_rules[0].tracking_em.reset();
  EXPECT_NEAR(heading_text_height(table, profile, 2, "ab cd", 4.2f * em10, 1), em10 * 1.5f, 1e-4);
}

// Small-capital headings split their words at any Unicode white space, not only ASCII blanks.
TEST(HeadingTextHeight, SmallCapitalWordsSplitAtUnicodeWhiteSpace) {
  fonts::FontTable table;
  model::StyleProfile profile;
  profile.typography.line_height_multiplier = 1.5f;
  model::HeadingStyleRule rule;
  rule.level = 2;
  rule.font_size_pt = 10;
  rule.small_caps = true;
  rule.tracking_em = 0.5f;
  profile.heading_rules.push_back(rule);
  const float em10 = 10 * mm_per_point;
  for (const char* blank : {" ", "\u00A0", "\u2009", "\u3000", "\t"}) {
    const std::string heading = std::string("ab") + blank + "cd";
    EXPECT_NEAR(heading_text_height(table, profile, 2, heading, 2.5f * em10, 1), 2 * em10 * 1.5f, 1e-4)
        << heading;
  }
}

}  // namespace
}  // namespace sorvel::domain
