// Layout judged by outside tools: lines of mixed right-to-left and Latin text are drawn in
// the visual order the layout gives and read back with poppler's pdftotext; paragraphs are
// broken with a real face measured by the shaper.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "src/domain/layout/bidi/visual_order.hpp"
#include "src/domain/layout/breaking/paragraph.hpp"
#include "src/domain/layout/breaking/styled_wrapping.hpp"
#include "src/domain/layout/measuring/font_table_measurer.hpp"
#include "tests/layout/layout_test_support.hpp"
#include "tests/pdfwriter/shaped_drawing.hpp"

namespace sorvel::domain {
namespace {

namespace fs = std::filesystem;
const std::string sans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const std::string serif = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";

std::string run(const std::string& command) {
  std::string output;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return output;
  char buffer[4096];
  std::size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  pclose(pipe);
  return output;
}

// pdftotext's lines with its embedding marks (U+202B, U+202C) read as blanks, blanks collapsed.
std::vector<std::string> read_back_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  auto flush = [&] {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    if (!line.empty()) lines.push_back(line);
    line.clear();
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 3, "\u202B") == 0 || text.compare(i, 3, "\u202C") == 0) {
      i += 2;
      if (!line.empty() && line.back() != ' ') line += ' ';  // the marks stand where a blank was
      continue;
    }
    char c = text[i];
    if (c == '\n' || c == '\f') {
      flush();
    } else if (c == ' ') {
      if (!line.empty() && line.back() != ' ') line += ' ';
    } else {
      line += c;
    }
  }
  flush();
  return lines;
}

// Draws each line's spans left to right, in visual order or as they come, and reads the page
// back with pdftotext.
std::vector<std::string> draw_and_read(const std::vector<std::string>& lines, bool reorder) {
  auto created = pdfwriter::new_pdf_document("bidi", 400, 200, "Layer 1");
  auto& document = *created.document;
  auto face = pdfwriter::test::load_face(document, sans);
  auto* layer = pdfwriter::layer_record(document, created.layer);
  EXPECT_TRUE(layer);
  if (!layer) return {};
  double y = 150;
  for (const auto& text : lines) {
    double x = 20;
    auto spans = testing::words(text);
    for (const auto& span : reorder ? visual_span_order(spans, 0) : spans) {
      x += pdfwriter::test::draw_shaped_text(document, *layer, face, span.text, x, y, 12);
      if (span.space_after) x += 4;
    }
    y -= 40;
  }
  auto bytes = pdfwriter::save_pdf_document(document);
  EXPECT_TRUE(bytes.ok());
  if (!bytes.ok()) return {};
  fs::path file = fs::temp_directory_path() / ("sorvel-bidi-" + std::to_string(::getpid()) + ".pdf");
  std::ofstream(file, std::ios::binary) << bytes.value();
  std::string text = run("pdftotext -layout '" + file.string() + "' -");
  fs::remove(file);
  return read_back_lines(text);
}

TEST(LayoutOracle, RightToLeftLinesReadBackInOrder) {
  const std::vector<std::string> lines{
      "Shalom \xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d \xd7\xa2\xd7\x95\xd7\x9c\xd7\x9d means peace",
      "Marhaba \xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7 "
      "\xd8\xa8\xd8\xa7\xd9\x84\xd8\xb9\xd8\xa7\xd9\x84\xd9\x85 friends",
      "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d \xd7\x9c\xd7\x9a \xd7\x97\xd7\x91\xd7\xa8",
  };
  EXPECT_EQ(draw_and_read(lines, true), lines);
  // Drawn in reading order, the right-to-left words come back swapped: the check can fail.
  EXPECT_NE(draw_and_read(lines, false), lines);
}

TEST(LayoutOracle, JustifiedLinesWithARealFaceStayWithinTheSpaceLimits) {
  auto face = fonts::LoadedFace::from_file(serif);
  ASSERT_TRUE(face.ok());
  fonts::FontTable table;
  auto set = std::make_shared<fonts::FontSet>();
  set->family = "DejaVu Serif";
  set->regular = face.value();
  table.body = set;
  FontTableMeasurer measurer(table);
  ASSERT_TRUE(measurer.has_loaded_font(TextSlot{}));

  auto hyphenator = hyphenator_for_language("en-US");
  model::TextRun run;
  run.text =
      "It was the best of times, it was the worst of times, it was the age of wisdom, it was the age of "
      "foolishness, it was the epoch of belief, it was the epoch of incredulity, it was the season of Light, "
      "it was the season of Darkness, it was the spring of hope, it was the winter of despair, we had "
      "everything before us, we had nothing before us, we were all going direct to Heaven, we were all "
      "going direct the other way; in short, the period was so far like the present period, that some of "
      "its noisiest authorities insisted on its being received, for good or for evil, in the superlative "
      "degree of comparison only.";
  ParagraphBreakRequest request;
  request.size = 11;
  request.measure = 4.25f * 25.4f;
  request.justify = true;
  auto lines = break_paragraph_lines({measurer, hyphenator}, {run}, request);
  ASSERT_GT(lines.size(), 4u);
  float space = measurer.text_width(TextSlot{}, " ", face_regular, 11);
  EXPECT_GT(space, 0.5f);
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    std::vector<float> widths;
    std::vector<bool> gaps;
    for (std::size_t k = 0; k < lines[i].size(); ++k) {
      widths.push_back(measure_span_width(measurer, lines[i][k], TextSlot{}, 11));
      if (k + 1 < lines[i].size()) gaps.push_back(lines[i][k].space_after);
    }
    EXPECT_TRUE(justified_word_space(request.measure, widths, gaps, space)) << "line " << i;
  }
}

// The lines a paragraph is broken into keep what drawing them measures, so that neither pass
// measures a word again: the very numbers the drawing would measure, for the body slot at the
// paragraph's size and from a measurer of the same fonts only; small capitals keep none.
TEST(LayoutOracle, BrokenLinesKeepTheWidthsTheirDrawingMeasures) {
  auto face = fonts::LoadedFace::from_file(serif);
  ASSERT_TRUE(face.ok());
  fonts::FontTable table, other_table;
  auto set = std::make_shared<fonts::FontSet>();
  set->family = "DejaVu Serif";
  set->regular = face.value();
  table.body = other_table.body = set;
  FontTableMeasurer measurer(table), same_fonts(table), other_fonts(other_table);
  auto hyphenator = hyphenator_for_language("en-US");

  std::vector<model::TextRun> runs(6);
  runs[0].text = "It was the best of times, it was the worst of times, it was the age of ";
  runs[1].text = "wisdom";
  runs[1].italic = true;
  runs[2].text = " and of incomprehensibilities, ";
  runs[3].text = "the";
  runs[3].small_caps = true;
  runs[4].text = "Epoch";
  runs[4].size_em = 1.5f;
  runs[5].text = " of belief, it was the season of Light, it was the season of Darkness.";
  for (bool justify : {true, false}) {
    SCOPED_TRACE(justify);
    ParagraphBreakRequest request;
    request.size = 11;
    request.measure = 60;
    request.justify = justify;
    const auto lines = compose_paragraph_lines({measurer, hyphenator}, runs, request);
    ASSERT_GT(lines.size(), 3u);
    std::size_t kept = 0, small_caps = 0;
    for (const auto& line : lines) {
      for (const auto& span : line) {
        const DrawnWidths* widths = kept_drawn_widths(measurer, span, TextSlot{}, 11);
        if (span.small_caps) {
          EXPECT_EQ(widths, nullptr);
          ++small_caps;
          continue;
        }
        ASSERT_NE(widths, nullptr) << span.text;
        ++kept;
        EXPECT_EQ(widths->text, drawn_span_width(measurer, span, span.text, TextSlot{}, 11)) << span.text;
        EXPECT_EQ(widths->space, drawn_space_width(measurer, span, TextSlot{}, 11));
        EXPECT_EQ(kept_drawn_widths(same_fonts, span, TextSlot{}, 11), widths);
        EXPECT_EQ(kept_drawn_widths(other_fonts, span, TextSlot{}, 11), nullptr);
        EXPECT_EQ(kept_drawn_widths(measurer, span, TextSlot{}, 12), nullptr);
        EXPECT_EQ(kept_drawn_widths(measurer, span, TextSlot{TextSlot::Kind::heading, 0, {}}, 11), nullptr);
        // What the span keeps is no part of it.
        StyledSpan bare = span;
        bare.drawn = {};
        EXPECT_EQ(bare, span);
      }
    }
    EXPECT_GT(kept, 20u);
    EXPECT_EQ(small_caps, 1u);
  }
  // A measurer that cannot name its widths keeps none.
  CharacterCountMeasurer counting;
  ParagraphBreakRequest request;
  request.measure = 60;
  request.justify = true;
  for (const auto& line : compose_paragraph_lines({counting, hyphenator}, runs, request))
    for (const auto& span : line) EXPECT_EQ(span.drawn.source, nullptr);
}

}  // namespace
}  // namespace sorvel::domain
