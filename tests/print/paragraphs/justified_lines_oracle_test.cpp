// Justified book text ends on the measure: pdftotext's word boxes show every line of a page
// ending at the same right edge, the lines the breaker set tight included; and no word space of
// a justified line is narrower than three quarters of a natural space, while a line that needs
// its spaces wider than two and a half is still set justified.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>

#include "model/story/story.hpp"
#include "src/export/print/driver/pdf_export.hpp"
#include "tests/print/book_fixtures.hpp"
#include "tests/print/printed_blocks.hpp"
#include "tests/support/command_output.hpp"

namespace sorvel::print {
namespace {

namespace fs = std::filesystem;

TEST(JustifiedLines, NoLineRunsPastTheRightEdgeOfItsPage) {
  const fs::path root = fs::temp_directory_path() / ("sorvel-justified-" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "book" / "assets");
  auto exported = run_pdf_export({test_support::short_novel(2, 4000), root / "book"});
  ASSERT_TRUE(exported) << exported.error();
  const fs::path pdf = root / "justified.pdf";
  std::ofstream(pdf, std::ios::binary) << exported->bytes;
  const std::string boxes = test_support::run("pdftotext -bbox-layout '" + pdf.string() + "' -");

  // Per page, the right edge most lines share is the measure; none may pass it.
  const std::regex line_box(R"re(<line xMin="[0-9.]+" yMin="[0-9.]+" xMax="([0-9.]+)")re");
  std::size_t pages = 0, lines = 0;
  for (std::size_t at = boxes.find("<page "); at != std::string::npos; ++pages) {
    const std::size_t next = boxes.find("<page ", at + 1);
    const std::string page = boxes.substr(at, next == std::string::npos ? std::string::npos : next - at);
    at = next;
    std::map<long, int> edges;
    std::vector<double> rights;
    for (auto it = std::sregex_iterator(page.begin(), page.end(), line_box); it != std::sregex_iterator();
         ++it) {
      rights.push_back(std::stod((*it)[1]));
      ++edges[std::lround(rights.back() * 2)];
    }
    if (rights.size() < 10) continue;  // opening and short pages have no body measure to speak of
    const auto measure =
        std::max_element(edges.begin(), edges.end(), [](auto& a, auto& b) { return a.second < b.second; })
            ->first /
        2.0;
    for (double right : rights) EXPECT_LE(right, measure + 0.75) << "page " << pages + 1;
    lines += rights.size();
  }
  EXPECT_GT(lines, 200u);
  fs::remove_all(root);
}

// The lines of a page: its word boxes grouped by baseline, left to right.
std::vector<std::vector<test_support::WordBox>> page_lines(const std::string& pdf, int page) {
  std::map<long, std::vector<test_support::WordBox>> by_line;
  for (const auto& [text, box] : test_support::every_word_box(pdf, page))
    by_line[std::lround(box.y_max)].push_back(box);
  std::vector<std::vector<test_support::WordBox>> lines;
  for (auto& [y, boxes] : by_line) {
    std::sort(boxes.begin(), boxes.end(), [](const auto& a, const auto& b) { return a.x_min < b.x_min; });
    lines.push_back(std::move(boxes));
  }
  return lines;
}

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2),
                   values.end());
  return values[values.size() / 2];
}

TEST(JustifiedLines, WordSpacesStretchAsTheLineNeedsButNeverShrinkPastThreeQuarters) {
  // A line whose next word cannot join it (a long figure no pattern hyphenates) needs its one
  // space stretched across most of the measure: it is still set justified, to the right edge.
  std::vector<model::ContentNode> blocks = {
      test_support::paragraph(
          "lead",
          "The opening paragraph of the chapter runs on for a while, so that the paragraphs "
          "under test are set as body text and not as a chapter's first paragraph."),
      test_support::paragraph("figures",
                              "Aa bb 1234567890123456789012345678901234567890123456 cc dd ee ff gg hh ii jj "
                              "kk ll mm nn oo pp qq rr ss tt uu vv ww xx yy zz."),
  };
  test_support::PrintedBlocks printed("justified-spaces", blocks);
  ASSERT_TRUE(printed.exported) << printed.exported.error();
  const int page = printed.page_with("1234567890");
  ASSERT_GT(page, 0);
  const auto boxes = test_support::word_boxes(printed.pdf.string(), page);
  ASSERT_TRUE(boxes.count("Aa") && boxes.count("bb"));

  // The natural space: the median gap of the lines that end short of the measure.
  std::vector<double> natural_gaps, justified_gaps;
  double measure_right = 0;
  const auto lines = page_lines(printed.pdf.string(), page);
  for (const auto& line : lines) measure_right = std::max(measure_right, line.back().x_max);
  for (const auto& line : lines) {
    const bool full = line.back().x_max > measure_right - 0.75;
    for (std::size_t i = 1; i < line.size(); ++i)
      (full ? justified_gaps : natural_gaps).push_back(line[i].x_min - line[i - 1].x_max);
  }
  const double natural = median(natural_gaps);
  ASSERT_GT(natural, 1.0);
  EXPECT_GT(boxes.at("bb").x_min - boxes.at("Aa").x_max, 2.5 * natural + 0.6)
      << "a line that needs its space stretched past two and a half spaces is set justified all the same";
  EXPECT_NEAR(boxes.at("bb").x_max, measure_right, 0.75);
  for (double gap : justified_gaps) EXPECT_GE(gap, 0.75 * natural - 0.6);

  // Over a whole novel no justified line squeezes its spaces below three quarters of a space.
  const fs::path root = fs::temp_directory_path() / ("sorvel-spaces-" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "book" / "assets");
  auto exported = run_pdf_export({test_support::short_novel(1, 3000), root / "book"});
  ASSERT_TRUE(exported) << exported.error();
  const fs::path pdf = root / "novel.pdf";
  std::ofstream(pdf, std::ios::binary) << exported->bytes;
  std::size_t checked = 0, too_narrow = 0;
  for (int p = 1; p <= static_cast<int>(exported->pages.size()); ++p) {
    const auto novel_lines = page_lines(pdf.string(), p);
    const auto all = test_support::every_word_box(pdf.string(), p);
    // A note call raised above the line stands in the gap after its word: not a word space.
    const auto holds_call = [&](const test_support::WordBox& before, const test_support::WordBox& after) {
      return std::any_of(all.begin(), all.end(), [&](const auto& word) {
        const auto& box = word.second;
        return box.x_min >= before.x_max - 0.1 && box.x_max <= after.x_min + 0.1 &&
               box.y_max > before.y_min && box.y_min < before.y_max;
      });
    };
    if (novel_lines.size() < 10) continue;
    double right = 0;
    for (const auto& line : novel_lines) right = std::max(right, line.back().x_max);
    for (const auto& line : novel_lines) {
      if (line.size() < 2 || line.back().x_max < right - 0.75) continue;
      ++checked;
      for (std::size_t i = 1; i < line.size(); ++i)
        if (line[i].x_min - line[i - 1].x_max < 0.75 * natural - 0.6 && !holds_call(line[i - 1], line[i])) {
          ++too_narrow;
          ADD_FAILURE() << "page " << p << " gap " << line[i].x_min - line[i - 1].x_max << " natural "
                        << natural << " at x " << line[i - 1].x_max << " y " << line[i].y_max;
        }
    }
  }
  EXPECT_GT(checked, 100u);
  EXPECT_EQ(too_narrow, 0u);
  if (!HasFailure()) fs::remove_all(root);
}

// A superscript sits 0.33 of its own size above the baseline and a subscript 0.18 below, so the
// two stand 0.51 × 0.65 of the body size apart: pdftotext's boxes of the same face at the same
// size differ by just that shift.
TEST(JustifiedLines, SuperscriptsAndSubscriptsShiftByAShareOfTheirOwnSize) {
  model::Paragraph p;
  p.id = "marks";
  auto run = [&](const std::string& text, bool up, bool down) {
    p.runs.emplace_back();
    p.runs.back().text = text;
    if (up) p.runs.back().superscript = true;
    if (down) p.runs.back().subscript = true;
  };
  run("Water is ", false, false);
  run("raised", true, false);
  run(" and ", false, false);
  run("lowered", false, true);
  run(" by its marks.", false, false);
  const test_support::PrintedBlocks printed("marks", {model::ContentNode{p}});
  ASSERT_TRUE(printed.exported) << printed.exported.error();
  const int page = printed.page_with("Water");
  ASSERT_GT(page, 0);
  const auto boxes = test_support::word_boxes(printed.pdf.string(), page);
  ASSERT_TRUE(boxes.count("raised") && boxes.count("lowered"));
  const double apart = boxes.at("lowered").y_max - boxes.at("raised").y_max;
  const double body_pt = 11;  // the fixture's body size
  EXPECT_NEAR(apart, 0.51 * 0.65 * body_pt, 0.05);
}

}  // namespace
}  // namespace sorvel::print
