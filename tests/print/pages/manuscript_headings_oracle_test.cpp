// Headings of the manuscript and of chapter openings in print, judged by pdftotext's word boxes:
// a heading's alignment (its own word, else its level's rule, else centred), the space its
// level's rule puts above it in the heading's own size, a bare chapter number aligned by the
// level-1 rule, a heading set from its runs (bold, centred on the page, in its own case), and the
// mark a scene break's variant sets in place of the style's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "tests/print/printed_blocks.hpp"
#include "tests/support/command_output.hpp"

namespace sorvel::print {
namespace {

using test_support::PrintedBlocks;
using test_support::WordBox;

using test_support::paragraph;

model::ContentNode heading(const std::string& text, std::uint8_t level,
                           std::optional<std::string> align = {}) {
  model::Heading h;
  h.id = "heading";
  h.level = level;
  h.text = text;
  h.text_align = std::move(align);
  return h;
}

model::HeadingStyleRule rule(std::uint8_t level) {
  model::HeadingStyleRule r;
  r.level = level;
  r.font_size_pt = 20;
  r.spacing_before_em = 1;
  r.spacing_after_em = 0.5f;
  r.font_weight = "700";
  return r;
}

const std::string kLongText =
    "Quillbody words run on across the measure so that the lines of this paragraph fill the column from "
    "one margin to the other, and the justified lines show where the text block begins and ends on the page "
    "for the heading above it to be judged against.";

// The text column of the page, from the words of full justified lines.
std::pair<double, double> column_of(const std::vector<std::pair<std::string, WordBox>>& words) {
  double left = 1e9, right = 0;
  for (const auto& [text, box] : words) {
    if (box.y_min < 60 || box.y_max > 560) continue;  // keep clear of running heads and folios
    left = std::min(left, box.x_min);
    right = std::max(right, box.x_max);
  }
  return {left, right};
}

// The word's edge that its alignment puts on the column (left, middle or right), and the column's.
std::pair<double, double> edges(const WordBox& box, const std::string& align, double left, double right) {
  if (align == "left") return {box.x_min, left};
  if (align == "right") return {box.x_max, right};
  return {(box.x_min + box.x_max) / 2, (left + right) / 2};
}

TEST(ManuscriptHeadings, AlignmentIsTheHeadingsOwnWordElseTheRulesElseCentred) {
  struct Case {
    const char* name;
    std::optional<std::string> own;
    std::optional<std::string> rule_align;
    const char* expected;
  };
  for (const auto& c :
       {Case{"none", {}, {}, "center"}, Case{"rule-left", {}, "left", "left"},
        Case{"own-right", "right", "left", "right"}, Case{"justify", "justify", "Left", "center"}}) {
    PrintedBlocks printed(std::string("heading-align-") + c.name,
                          {heading("Quillhead", 2, c.own), paragraph("body", kLongText)},
                          [&](model::Book& book) {
                            auto r = rule(2);
                            r.text_align = c.rule_align;
                            book.style_profiles.front().heading_rules.push_back(r);
                          });
    ASSERT_TRUE(printed.exported) << printed.exported.error();
    const int page = printed.page_with("Quillhead");
    ASSERT_GT(page, 0);
    const auto words = test_support::every_word_box(printed.pdf.string(), page);
    const auto [left, right] = column_of(words);
    const auto found =
        std::find_if(words.begin(), words.end(), [](const auto& w) { return w.first == "Quillhead"; });
    ASSERT_NE(found, words.end());
    const auto [word, column] = edges(found->second, c.expected, left, right);
    EXPECT_NEAR(word, column, 1.5) << c.name;
  }
}

TEST(ManuscriptHeadings, TheRulesSpaceBeforeIsInTheHeadingsOwnSize) {
  // The same heading under a rule that asks for no space and one that asks for two of its ems
  // (20 pt each): the second stands 40 pt lower, whatever the body size.
  double top[2] = {0, 0};
  for (int i = 0; i < 2; ++i) {
    PrintedBlocks printed("heading-space-" + std::to_string(i),
                          {paragraph("lead", "Quillfirst words of the chapter."), heading("Quillhead", 2),
                           paragraph("body", kLongText)},
                          [&](model::Book& book) {
                            auto r = rule(2);
                            r.spacing_before_em = i == 0 ? 0.0f : 2.0f;
                            book.style_profiles.front().heading_rules.push_back(r);
                          });
    ASSERT_TRUE(printed.exported) << printed.exported.error();
    const int page = printed.page_with("Quillhead");
    ASSERT_GT(page, 0);
    top[i] = test_support::word_boxes(printed.pdf.string(), page).at("Quillhead").y_min;
  }
  EXPECT_NEAR(top[1] - top[0], 40.0, 0.5);
}

TEST(ManuscriptHeadings, AHeadingIsSetFromItsRunsOnlyWhileTheySpellItsText) {
  // The word's width tells its face: bold italic sets it narrower than bold.
  struct Case {
    const char* name;
    std::optional<std::string> second_run;  // none: a heading without runs
    bool italic;
    bool from_runs;
  };
  const auto width_of = [](const Case& c) {
    model::Heading h;
    h.id = "heading";
    h.level = 2;
    h.text = "Quillhead Quillitalic";
    if (c.second_run) {
      h.runs.emplace();
      h.runs->emplace_back().text = "Quillhead ";
      auto& second = h.runs->emplace_back();
      second.text = *c.second_run;
      if (c.italic) second.italic = true;
    }
    PrintedBlocks printed(std::string("heading-runs-") + c.name, {h, paragraph("body", kLongText)});
    if (!printed.exported) return -1.0;
    const auto box =
        test_support::word_boxes(printed.pdf.string(), printed.page_with("Quillhead")).at("Quillitalic");
    return box.x_max - box.x_min;
  };
  const double plain = width_of({"text", std::nullopt, false, false});
  ASSERT_GT(plain, 0);
  for (const auto& c :
       {Case{"italic", "Quillitalic", true, true}, Case{"stale", "Quillitalic!", true, false}}) {
    const double width = width_of(c);
    ASSERT_GT(width, 0) << c.name;
    if (c.from_runs)
      EXPECT_GT(std::fabs(width - plain), 0.5) << c.name << ": the italic run shows";
    else
      EXPECT_NEAR(width, plain, 0.05) << c.name << ": runs that no longer spell the text are not used";
  }
}

// A right-aligned heading set from runs of different looks ends on the right margin: each span
// stands where the layout measured it, a code word's blank as wide as the next span's.
TEST(ManuscriptHeadings, RunsOfDifferentLooksKeepTheLinesAlignment) {
  struct Case {
    const char* name;
    const char* align;
    bool code_first;
  };
  for (const auto& c : {Case{"right, code first", "right", true}, Case{"right, code last", "right", false}}) {
    model::Heading h;
    h.id = "heading";
    h.level = 2;
    h.text = "Quilla Quillb Quillc";
    h.text_align = c.align;
    h.runs.emplace();
    auto& first = h.runs->emplace_back();
    first.text = "Quilla ";
    auto& second = h.runs->emplace_back();
    second.text = "Quillb ";
    auto& third = h.runs->emplace_back();
    third.text = "Quillc";
    if (c.code_first) {
      first.code = true;
      second.code = true;
    } else {
      third.code = true;
    }
    PrintedBlocks printed(std::string("heading-looks-") + c.align + (c.code_first ? "-first" : "-last"),
                          {h, paragraph("body", kLongText)});
    ASSERT_TRUE(printed.exported) << printed.exported.error();
    const int page = printed.page_with("Quillc");
    ASSERT_GT(page, 0);
    const auto words = test_support::every_word_box(printed.pdf.string(), page);
    const auto [left, right] = column_of(words);
    const auto boxes = test_support::word_boxes(printed.pdf.string(), page);
    const WordBox first_word = boxes.at("Quilla"), last_word = boxes.at("Quillc");
    ASSERT_NEAR(first_word.y_min, last_word.y_min, 3) << c.name << ": one line";
    const WordBox line{first_word.x_min, first_word.y_min, last_word.x_max, last_word.y_max};
    const auto [edge, column] = edges(line, c.align, left, right);
    EXPECT_NEAR(edge, column, 1.5) << c.name;
  }
}

// Runs that spell the text are set as runs even when none changes the look: in their own case,
// where the plain text takes the rule's capitals.
TEST(ManuscriptHeadings, PlainRunsThatSpellTheTextAreSetAsRuns) {
  model::Heading runs_heading;
  runs_heading.id = "from-runs";
  runs_heading.level = 2;
  runs_heading.text = "Quillplain";
  runs_heading.runs.emplace();
  runs_heading.runs->emplace_back().text = "Quillplain";
  model::Heading stale = runs_heading;
  stale.id = "stale";
  stale.text = "Quillstale";
  PrintedBlocks printed("heading-plain-runs",
                        {runs_heading, paragraph("body", kLongText), stale, paragraph("more", kLongText)},
                        [](model::Book& book) {
                          auto r = rule(2);
                          r.uppercase = true;
                          book.style_profiles.front().heading_rules.push_back(r);
                        });
  ASSERT_TRUE(printed.exported) << printed.exported.error();
  const std::string text = test_support::run("pdftotext '" + printed.pdf.string() + "' -");
  EXPECT_NE(text.find("Quillplain"), std::string::npos) << text;
  EXPECT_EQ(text.find("QUILLPLAIN"), std::string::npos) << text;
  EXPECT_NE(text.find("QUILLSTALE"), std::string::npos) << "stale runs: the text, in the rule's capitals";
}

TEST(ManuscriptHeadings, AHeadingFromItsRunsIsBoldCentredOnThePageAndInItsOwnCase) {
  struct Setting {
    const char* name;
    const char* weight;
    bool uppercase;
  };
  struct Seen {
    double head_width = 0, centre = 0, page_width = 0;
  };
  const auto print = [](const Setting& c) {
    model::Heading h;
    h.id = "heading";
    h.level = 2;
    h.text = "Quillhead Quillitalic";
    h.runs.emplace();
    h.runs->emplace_back().text = "Quillhead ";
    auto& second = h.runs->emplace_back();
    second.text = "Quillitalic";
    second.italic = true;
    PrintedBlocks printed(std::string("heading-from-runs-") + c.name, {h, paragraph("body", kLongText)},
                          [&](model::Book& book) {
                            auto r = rule(2);
                            r.font_weight = c.weight;
                            if (c.uppercase) r.uppercase = true;
                            book.style_profiles.front().heading_rules.push_back(r);
                            // Margins unlike each other: the page's middle is not the text block's.
                            auto& page = book.export_settings.print.page_settings;
                            page.margin_inside_in = 1.0;
                            page.margin_outside_in = 0.5;
                          });
    Seen seen;
    EXPECT_TRUE(printed.exported) << printed.exported.error();
    const int page = printed.page_with("Quillhead");
    EXPECT_GT(page, 0) << c.name << ": the heading keeps the case of its runs";
    if (page == 0) return seen;
    const auto boxes = test_support::word_boxes(printed.pdf.string(), page);
    const auto& head = boxes.at("Quillhead");
    seen.head_width = head.x_max - head.x_min;
    seen.centre = (head.x_min + boxes.at("Quillitalic").x_max) / 2;
    const std::string info = test_support::run("pdfinfo -f " + std::to_string(page) + " -l " +
                                               std::to_string(page) + " '" + printed.pdf.string() + "'");
    const auto at = info.find("size:");
    if (at != std::string::npos) seen.page_width = std::stod(info.substr(at + 5));
    return seen;
  };
  const Seen bold = print({"bold-rule", "700", false});
  const Seen regular = print({"regular-rule", "400", true});
  ASSERT_GT(bold.head_width, 0);
  ASSERT_GT(regular.head_width, 0);
  EXPECT_NEAR(regular.head_width, bold.head_width, 0.05)
      << "every span is drawn bold, whatever the rule's weight";
  for (const Seen& seen : {bold, regular}) {
    ASSERT_GT(seen.page_width, 0);
    EXPECT_NEAR(seen.centre, seen.page_width / 2, 1.0) << "a centred line stands in the middle of the page";
  }
}

TEST(ManuscriptHeadings, ABareChapterNumberFollowsTheLevelOneRuleUnlessTheStyleAlignsIt) {
  struct Case {
    const char* name;
    std::optional<std::string> number_align;
    const char* expected;
  };
  for (const auto& c : {Case{"fallback", {}, "left"}, Case{"justify-falls-back", "justify", "left"},
                        Case{"own", "right", "right"}}) {
    PrintedBlocks printed(std::string("bare-number-") + c.name, {paragraph("body", kLongText)},
                          [&](model::Book& book) {
                            auto& style = book.style_profiles.front();
                            style.chapter_number_format = "number";
                            style.chapter_number_align = c.number_align;
                            auto r = rule(1);
                            r.text_align = "left";
                            style.heading_rules.push_back(r);
                            for (auto& section : book.sections)
                              if (auto* chapter = std::get_if<model::Chapter>(&section))
                                chapter->chapter_number = 7;
                          });
    ASSERT_TRUE(printed.exported) << printed.exported.error();
    const int page = printed.page_with("justified lines show");
    ASSERT_GT(page, 0);
    const auto words = test_support::every_word_box(printed.pdf.string(), page);
    const auto [left, right] = column_of(words);
    // The number stands above the title, the highest "7" of the page.
    const WordBox* number = nullptr;
    for (const auto& [text, box] : words)
      if (text == "7" && (!number || box.y_min < number->y_min)) number = &box;
    ASSERT_NE(number, nullptr) << c.name;
    const auto [word, column] = edges(*number, c.expected, left, right);
    EXPECT_NEAR(word, column, 1.5) << c.name;
  }
}

// The variant is set whatever it holds, a word too; without one the style's mark, and nothing
// in place of a style's empty mark.
TEST(ManuscriptHeadings, ASceneBreaksVariantIsSetInPlaceOfTheStylesMark) {
  struct Case {
    std::optional<std::string> variant;
    const char* style_glyph;
    const char* printed;
    const char* absent;
  };
  for (const auto& c : {Case{"+ + +", "~~~", "+ + +", "~~~"}, Case{"flourish", "~~~", "flourish", "~~~"},
                        Case{std::nullopt, "~~~", "~~~", "+ + +"}, Case{std::nullopt, "", "Quillmark", "***"}}) {
    model::SceneBreak scene_break;
    scene_break.id = "break";
    scene_break.style_variant = c.variant;
    const std::string name =
        c.variant ? (*c.variant == "flourish" ? "name" : "marks") : (*c.style_glyph ? "none" : "empty");
    PrintedBlocks printed("variant-glyph-" + name,
                          {paragraph("opening", "Opening words take the drop capital."),
                           paragraph("before", "Quillmark before the break."), scene_break,
                           paragraph("after", "Quillmark after it.")},
                          [&](model::Book& book) { book.style_profiles.front().scene_break_glyph = c.style_glyph; });
    ASSERT_TRUE(printed.exported) << printed.exported.error();
    const std::string p = std::to_string(printed.page_with("Quillmark before"));
    // The mark's letters are spaced as the drawing sees fit: compared without spaces.
    const auto unspaced = [](std::string text) {
      std::erase(text, ' ');
      return text;
    };
    const std::string text =
        unspaced(test_support::run("pdftotext -f " + p + " -l " + p + " '" + printed.pdf.string() + "' -"));
    EXPECT_NE(text.find(unspaced(c.printed)), std::string::npos) << name << ":\n" << text;
    EXPECT_EQ(text.find(unspaced(c.absent)), std::string::npos) << name << ":\n" << text;
  }
}

}  // namespace
}  // namespace sorvel::print
