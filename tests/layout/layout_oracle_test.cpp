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
    EXPECT_TRUE(justify_gap_widths(request.measure, widths, gaps, space)) << "line " << i;
  }
}

}  // namespace
}  // namespace sorvel::domain
