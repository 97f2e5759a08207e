// Epigraphs in print, judged on the PDF's word boxes (pdftotext): the preset's size, measure and
// alignment, the large quotation marks a preset with marks sets above and below the text, and a
// hard line break in an epigraph or a diary entry's text starting a new line.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <regex>

#include "src/export/print/blocks/epigraph.hpp"
#include "tests/print/printed_blocks.hpp"
#include "tests/support/command_output.hpp"

namespace sorvel::print {
namespace {

struct WordBox {
  double x_min = 0, y_min = 0, x_max = 0, y_max = 0;  // points from the page's top left
  double height() const { return y_max - y_min; }
};

// Every word box of the page, in reading order.
std::vector<std::pair<std::string, WordBox>> word_boxes(const std::string& pdf, int page) {
  const std::string p = std::to_string(page);
  const std::string html = test_support::run("pdftotext -bbox -f " + p + " -l " + p + " '" + pdf + "' -");
  const std::regex word(
      R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
  std::vector<std::pair<std::string, WordBox>> boxes;
  for (auto it = std::sregex_iterator(html.begin(), html.end(), word); it != std::sregex_iterator(); ++it) {
    const auto& m = *it;
    boxes.emplace_back(m[5].str(),
                       WordBox{std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4])});
  }
  return boxes;
}

std::vector<WordBox> boxes_of(const std::vector<std::pair<std::string, WordBox>>& boxes,
                              const std::string& text) {
  std::vector<WordBox> found;
  for (const auto& [word, box] : boxes) {
    if (word == text) found.push_back(box);
  }
  return found;
}

model::EpigraphBlock epigraph_of(std::string text, model::OptionalText source, model::OptionalText work) {
  model::EpigraphBlock epigraph;
  epigraph.id = "epi";
  model::TextRun run;
  run.text = std::move(text);
  epigraph.runs = {run};
  epigraph.source = std::move(source);
  epigraph.work = std::move(work);
  return epigraph;
}

struct Printed {
  std::unique_ptr<test_support::PrintedBlocks> blocks;
  std::vector<std::pair<std::string, WordBox>> boxes;
};

Printed print_with_preset(const std::string& preset, const std::vector<model::ContentNode>& nodes) {
  Printed printed;
  printed.blocks =
      std::make_unique<test_support::PrintedBlocks>("epigraph-" + preset, nodes, [&](model::Book& book) {
        if (book.style_profiles.empty()) book.style_profiles.emplace_back();
        for (auto& profile : book.style_profiles) {
          profile.block_styles.emplace();
          profile.block_styles->epigraph = preset;
        }
      });
  EXPECT_TRUE(printed.blocks->exported) << printed.blocks->exported.error();
  if (!printed.blocks->exported) return printed;
  const int page = printed.blocks->page_with("Salt");
  EXPECT_GT(page, 0);
  if (page > 0) printed.boxes = word_boxes(printed.blocks->pdf.string(), page);
  return printed;
}

TEST(Epigraphs, AttributionNeedsASourceAndAddsTheWorkAfterIt) {
  EXPECT_EQ(epigraph_attribution_text(std::string("Brandt"), std::string("Harbour Songs")),
            "  \u2014 Brandt, Harbour Songs");
  EXPECT_EQ(epigraph_attribution_text(std::string("Brandt"), std::nullopt), "  \u2014 Brandt");
  EXPECT_FALSE(epigraph_attribution_text(std::nullopt, std::string("Harbour Songs")));
}

TEST(Epigraphs, FlushPresetSetsLargeMarksAboveAndBelowTheText) {
  // The second epigraph has neither words nor a source: it reserves nothing and draws no marks.
  const auto printed = print_with_preset(
      "flush", {model::ContentNode{epigraph_of("Salt remembers.", std::string("Brandt"), std::nullopt)},
                model::ContentNode{epigraph_of("  ", std::nullopt, std::string("Nowhere"))}});
  const auto opening = boxes_of(printed.boxes, "\u201C");
  const auto closing = boxes_of(printed.boxes, "\u201D");
  const auto salt = boxes_of(printed.boxes, "Salt");
  const auto source = boxes_of(printed.boxes, "Brandt");
  ASSERT_EQ(opening.size(), 1u);
  ASSERT_EQ(closing.size(), 1u);
  ASSERT_EQ(salt.size(), 1u);
  ASSERT_EQ(source.size(), 1u);
  EXPECT_TRUE(boxes_of(printed.boxes, "Nowhere").empty()) << "a work without a source prints no attribution";

  // Marks at three and a half times the text's size.
  EXPECT_NEAR(opening[0].height() / salt[0].height(), 3.5, 0.2);
  EXPECT_NEAR(closing[0].height() / salt[0].height(), 3.5, 0.2);
  // The opening mark stands over the first line, the closing mark under the attribution (the
  // boxes are the font's, taller than the marks' ink).
  EXPECT_LT(opening[0].y_min, salt[0].y_min - salt[0].height());
  EXPECT_GT(closing[0].y_min, source[0].y_min);
  EXPECT_GT(closing[0].y_max, source[0].y_max + salt[0].height());
  // Flush: the text starts at the margin, the opening mark indented, the closing mark before the
  // measure's right end.
  EXPECT_GT(opening[0].x_min, salt[0].x_min + 10);
  EXPECT_GT(closing[0].x_min, opening[0].x_max);

  // The marks print in a light warm grey (#CFCBC2), the text after them in the book's black.
  const auto rendered = test_support::rendered_page(printed.blocks->pdf.string(),
                                                    printed.blocks->page_with("Salt"), 144);
  ASSERT_GT(rendered.width, 0u);
  // The darkest pixel inside the box and outside every other word's box (the marks' boxes are
  // the font's, taller than their ink, and reach over the text).
  const auto darkest = [&](const WordBox& box) {
    const auto elsewhere = [&](double x, double y) {
      for (const auto& [word, other] : printed.boxes) {
        if (&other == &box || (other.x_min == box.x_min && other.y_min == box.y_min)) continue;
        if (x >= other.x_min && x <= other.x_max && y >= other.y_min && y <= other.y_max) return true;
      }
      return false;
    };
    std::array<int, 3> best{255, 255, 255};
    for (auto y = static_cast<std::size_t>(box.y_min * 2); y < static_cast<std::size_t>(box.y_max * 2); ++y) {
      for (auto x = static_cast<std::size_t>(box.x_min * 2); x < static_cast<std::size_t>(box.x_max * 2); ++x) {
        if (elsewhere(x / 2.0, y / 2.0)) continue;
        const unsigned char* p = rendered.at(x, y);
        if (p[0] + p[1] + p[2] < best[0] + best[1] + best[2]) best = {p[0], p[1], p[2]};
      }
    }
    return best;
  };
  for (const auto& mark : {opening[0], closing[0]}) {
    const auto ink = darkest(mark);
    EXPECT_NEAR(ink[0], 0xCF, 6);
    EXPECT_NEAR(ink[1], 0xCB, 6);
    EXPECT_NEAR(ink[2], 0xC2, 6);
  }
  for (const auto& word : {salt[0], source[0]}) EXPECT_LT(darkest(word)[0], 80);
}

TEST(Epigraphs, TheClosingMarkHangsFromTheLastLineWhenThereIsNoAttribution) {
  // The mark hangs the same way from whatever stands last: the attribution, or else the text's
  // own last line (not from the room below it).
  const auto printed = print_with_preset(
      "flush", {model::ContentNode{epigraph_of("Salt remembers.", std::string("Brandt"), std::nullopt)},
                model::ContentNode{epigraph_of("Tide forgets.", std::nullopt, std::nullopt)}});
  auto closing = boxes_of(printed.boxes, "\u201D");
  std::sort(closing.begin(), closing.end(),
            [](const WordBox& a, const WordBox& b) { return a.y_min < b.y_min; });
  const auto source = boxes_of(printed.boxes, "Brandt");
  const auto forgets = boxes_of(printed.boxes, "forgets.");
  ASSERT_EQ(closing.size(), 2u);
  ASSERT_EQ(source.size(), 1u);
  ASSERT_EQ(forgets.size(), 1u);
  const double after_attribution = closing[0].y_max - source[0].y_max;
  const double after_text = closing[1].y_max - forgets[0].y_max;
  EXPECT_NEAR(after_text, after_attribution, 3.0);
}

TEST(Epigraphs, CentredPresetsStandOnANarrowerMeasureWithoutMarks) {
  const std::string text =
      "Salt remembers everything the harbour forgets, and the harbour forgets a great deal "
      "more than any sailor would care to admit on a cold night.";
  const auto classic = print_with_preset(
      "classic", {model::ContentNode{epigraph_of(text, std::string("Brandt"), std::nullopt)}});
  const auto quiet = print_with_preset(
      "quiet", {model::ContentNode{epigraph_of(text, std::string("Brandt"), std::nullopt)}});
  for (const auto* printed : {&classic, &quiet}) {
    ASSERT_FALSE(printed->boxes.empty());
    EXPECT_TRUE(boxes_of(printed->boxes, "\u201C").empty());
    // The body text spans the full measure; the epigraph's lines keep a tenth of it free each side.
    double left = 1e9, right = 0;
    for (const auto& [word, box] : printed->boxes) {
      left = std::min(left, box.x_min);
      right = std::max(right, box.x_max);
    }
    const double width = right - left;
    const auto salt = boxes_of(printed->boxes, "Salt");
    const auto night = boxes_of(printed->boxes, "night.");
    ASSERT_EQ(salt.size(), 1u);
    ASSERT_EQ(night.size(), 1u);
    EXPECT_GT(salt[0].x_min, left + 0.09 * width);
    EXPECT_LT(salt[0].y_max, night[0].y_min) << "the text runs over more than one line";
    // The last line, shorter, stands centred.
    double line_left = 1e9, line_right = 0;
    for (const auto& [word, box] : printed->boxes) {
      if (std::abs(box.y_max - night[0].y_max) < 1) {
        line_left = std::min(line_left, box.x_min);
        line_right = std::max(line_right, box.x_max);
      }
    }
    EXPECT_NEAR((line_left + line_right) / 2, (left + right) / 2, 2.0);
  }
  EXPECT_NEAR(boxes_of(quiet.boxes, "Salt")[0].height() / boxes_of(classic.boxes, "Salt")[0].height(), 0.9,
              0.02);
}

TEST(Epigraphs, AHardLineBreakStartsANewLineInAnEpigraphAndADiaryEntry) {
  model::DiaryEntryBlock diary;
  diary.id = "diary";
  diary.runs.emplace_back();
  diary.runs.back().text = "Salt keeps\nthe harbour.";
  const struct {
    const char* name;
    std::string preset;
    model::ContentNode block;
  } cases[] = {
      {"classic epigraph", "classic",
       model::ContentNode{epigraph_of("Salt keeps\nthe harbour.", std::nullopt, std::nullopt)}},
      {"plain epigraph", "plain",
       model::ContentNode{epigraph_of("Salt keeps\nthe harbour.", std::nullopt, std::nullopt)}},
      {"diary entry", "classic", model::ContentNode{diary}},
  };
  for (const auto& c : cases) {
    const auto printed = print_with_preset(c.preset, {c.block});
    const auto salt = boxes_of(printed.boxes, "Salt");
    const auto keeps = boxes_of(printed.boxes, "keeps");
    const auto harbour = boxes_of(printed.boxes, "harbour.");
    ASSERT_EQ(salt.size(), 1u) << c.name;
    ASSERT_EQ(keeps.size(), 1u) << c.name;
    ASSERT_EQ(harbour.size(), 1u) << c.name;
    EXPECT_NEAR(keeps[0].y_max, salt[0].y_max, 1) << c.name;
    EXPECT_GT(harbour[0].y_min, salt[0].y_max) << c.name << ": the text after the break starts the next line";
  }
}

}  // namespace
}  // namespace sorvel::print
