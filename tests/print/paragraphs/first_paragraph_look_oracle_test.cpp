// Where the style's first-paragraph look applies in print, read back by pdftotext: its "no
// indent" takes the first paragraph's indent away, and the generated bibliography's entries are
// all set alike, its first entry without the look.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>

#include "src/domain/apparatus/apparatus_render.hpp"
#include "tests/print/printed_blocks.hpp"
#include "tests/support/command_output.hpp"

namespace sorvel::print {
namespace {

using test_support::paragraph;

std::function<void(model::Book&)> look(bool no_indent, bool capitals) {
  return [=](model::Book& book) {
    for (auto& style : book.style_profiles) {
      style.drop_cap.reset();
      style.typography.drop_first_line_indent_after_heading = false;
      style.first_paragraph_style = model::FirstParagraphStyle{no_indent, false, capitals};
    }
  };
}

TEST(FirstParagraphLook, NoIndentTakesTheFirstParagraphsIndentAway) {
  const std::vector<model::ContentNode> blocks{paragraph("one", "Alderwood stood by the quay."),
                                               paragraph("two", "Birchwood grew on the hill.")};
  for (const bool no_indent : {false, true}) {
    SCOPED_TRACE(no_indent);
    test_support::PrintedBlocks printed("first-indent", blocks, look(no_indent, false));
    ASSERT_TRUE(printed.exported) << printed.exported.error();
    const auto boxes = test_support::word_boxes(printed.pdf.string(), printed.page_with("Alderwood"));
    ASSERT_TRUE(boxes.count("Alderwood") && boxes.count("Birchwood"));
    const double first = boxes.at("Alderwood").x_min, second = boxes.at("Birchwood").x_min;
    if (no_indent) {
      EXPECT_LT(first, second - 5);
    } else {
      EXPECT_NEAR(first, second, 0.5);
    }
  }
}

// A paragraph's own first-line indent holds where the section starts plainly (after a heading);
// a paragraph without one starts at the margin there.
TEST(FirstParagraphLook, AParagraphsOwnIndentHoldsWhereTheSectionStartsPlainly) {
  auto own = [](std::string id, std::string text) {
    auto node = paragraph(std::move(id), std::move(text));
    std::get<model::Paragraph>(static_cast<model::ContentNodeVariant&>(node)).pro_layout.emplace().first_line_indent_em = 3;
    return node;
  };
  model::Heading heading;
  heading.id = "h";
  heading.level = 2;
  heading.text = "Harbour";
  const std::vector<model::ContentNode> blocks{paragraph("one", "Alderwood stood by the quay."),
                                               model::ContentNode{heading},
                                               own("two", "Birchwood grew on the hill."),
                                               paragraph("three", "Cedarwood lined the lane.")};
  test_support::PrintedBlocks printed("own-indent-plain", blocks, [](model::Book& book) {
    for (auto& style : book.style_profiles) {
      style.drop_cap.reset();
      style.first_paragraph_style.reset();
      style.typography.drop_first_line_indent_after_heading = true;
      style.typography.first_line_indent_em = 1;
    }
  });
  ASSERT_TRUE(printed.exported) << printed.exported.error();
  const auto boxes = test_support::word_boxes(printed.pdf.string(), printed.page_with("Alderwood"));
  ASSERT_TRUE(boxes.count("Alderwood") && boxes.count("Birchwood") && boxes.count("Cedarwood"));
  const double plain = boxes.at("Alderwood").x_min, own_indent = boxes.at("Birchwood").x_min,
               style_indent = boxes.at("Cedarwood").x_min;
  EXPECT_LT(plain, style_indent - 2) << "the first paragraph of the section starts plainly";
  EXPECT_GT(own_indent, style_indent + 10) << "three em of its own after the heading";
}

// A flush-right or centred paragraph keeps its first-line indent, and so does a paragraph of a
// centred section: its first line is broken that much narrower, and still stands flush right or
// centred in the whole measure.
TEST(FirstParagraphLook, AFlushRightOrCentredParagraphBreaksItsFirstLineNarrowerByTheIndent) {
  std::string text;
  for (int i = 0; i < 40; ++i) text += "ab cd ";
  const struct {
    const char* name;
    std::optional<model::TextAlignment> alignment;
    bool centred_section;
  } cases[] = {
      {"flush right", model::TextAlignment::right, false},
      {"centred", model::TextAlignment::center, false},
      {"in a centred section", std::nullopt, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto node = paragraph("flush", "Zephyr " + text + "Omega");
    std::get<model::Paragraph>(static_cast<model::ContentNodeVariant&>(node)).alignment = c.alignment;
    test_support::PrintedBlocks printed("indented-flush", {paragraph("one", "Alderwood stood by the quay."), node},
                                        [&](model::Book& book) {
                                          for (auto& style : book.style_profiles) {
                                            style.drop_cap.reset();
                                            style.first_paragraph_style.reset();
                                            style.typography.first_line_indent_em = 8;
                                          }
                                          if (!c.centred_section) return;
                                          for (auto& section : book.sections)
                                            if (auto* chapter = std::get_if<model::Chapter>(&section)) {
                                              chapter->layout = "centered";
                                              break;
                                            }
                                        });
    ASSERT_TRUE(printed.exported) << printed.exported.error();
    const int page = printed.page_with("Zephyr");
    // The words of the paragraph by line (pdftotext's boxes from the page's top), from "Zephyr" on.
    std::map<long, std::pair<double, double>> lines;  // line top → leftmost, rightmost x
    bool in_paragraph = false;
    for (const auto& [word, box] : test_support::every_word_box(printed.pdf.string(), page)) {
      in_paragraph = in_paragraph || word == "Zephyr";
      if (!in_paragraph || (word != "Zephyr" && word != "ab" && word != "cd" && word != "Omega")) continue;
      auto [it, fresh] = lines.try_emplace(std::lround(box.y_min), box.x_min, box.x_max);
      if (!fresh) it->second = {std::min(it->second.first, box.x_min), std::max(it->second.second, box.x_max)};
    }
    ASSERT_GE(lines.size(), 3u);
    const auto first = lines.begin()->second, second = std::next(lines.begin())->second;
    const double first_width = first.second - first.first, second_width = second.second - second.first;
    EXPECT_GT(second_width - first_width, 40) << "eight em of a ten-point-or-so body, less a word's slack";
    if (c.alignment == model::TextAlignment::right) {
      EXPECT_NEAR(first.second, second.second, 1.0) << "both flush right";
    } else {
      EXPECT_NEAR(first.first + first.second, second.first + second.second, 2.0) << "both centred";
    }
  }
}

// Print marks the paragraphs the e-book marks: the first one past ten UTF-16 units, and the next
// such one after a heading, whatever stands between (here a quotation).
TEST(FirstParagraphLook, TheMarkedParagraphsAreTheEbooksFirstParagraphs) {
  model::Heading heading;
  heading.id = "h";
  heading.level = 2;
  heading.text = "Harbour";
  model::BlockQuote quote;
  quote.id = "q";
  quote.runs.emplace_back();
  quote.runs.back().text = "Tides keep time.";
  const std::vector<model::ContentNode> blocks{paragraph("short", "Ahoy there"),
                                               paragraph("one", "Alderwood stood by the quay."),
                                               model::ContentNode{heading}, model::ContentNode{quote},
                                               paragraph("two", "Birchwood grew on the hill.")};
  test_support::PrintedBlocks printed("first-marks", blocks, look(false, true));
  ASSERT_TRUE(printed.exported) << printed.exported.error();
  const std::string text = test_support::run("pdftotext '" + printed.pdf.string() + "' -");
  EXPECT_NE(text.find("Ahoy there"), std::string::npos) << "ten units are too short for the look";
  EXPECT_NE(text.find("ALDERWOOD STOOD"), std::string::npos) << text;
  EXPECT_NE(text.find("BIRCHWOOD GREW"), std::string::npos) << text;
}

// In small capitals the words without marks are set as capitals (the body face has no small
// capitals of its own, so they read back upper-cased); an underlined word and a code word keep
// their own look, bold and italic words do not.
TEST(FirstParagraphLook, SmallCapitalsLeaveAnUnderlinedOrCodeWordAsItIs) {
  model::Paragraph first;
  first.id = "first";
  const auto add = [&](std::string text, auto mark) {
    model::TextRun run;
    run.text = std::move(text);
    mark(run);
    first.runs.push_back(std::move(run));
  };
  add("Alderwood ", [](model::TextRun&) {});
  add("quayside", [](model::TextRun& r) { r.underline = true; });
  add(" and ", [](model::TextRun& r) { r.bold = true; });
  add("harbour", [](model::TextRun& r) { r.code = true; });
  add(" stood ", [](model::TextRun& r) { r.italic = true; });
  add("there.", [](model::TextRun&) {});
  test_support::PrintedBlocks printed("first-small-caps", {model::ContentNode{first}}, [](model::Book& book) {
    for (auto& style : book.style_profiles) {
      style.drop_cap.reset();
      style.first_paragraph_style = model::FirstParagraphStyle{false, true, false};
    }
  });
  ASSERT_TRUE(printed.exported) << printed.exported.error();
  const std::string text = test_support::run("pdftotext '" + printed.pdf.string() + "' -");
  EXPECT_NE(text.find("ALDERWOOD quayside AND harbour STOOD THERE."), std::string::npos) << text;
}

TEST(FirstParagraphLook, TheGeneratedBibliographySetsItsFirstEntryLikeTheRest) {
  test_support::PrintedBlocks printed("first-bibliography", {paragraph("opening", "Alderwood stood by the quay.")},
                                      [](model::Book& book) {
                                        look(false, true)(book);
                                        model::BackMatterBlock sources;
                                        sources.id = domain::apparatus::kBibliographySectionId;
                                        sources.role = "bibliography";
                                        sources.title = "Sources";
                                        sources.nodes = {paragraph("entry", "Keeper, Ann. Harbour lights.")};
                                        book.sections.emplace_back(sources);
                                      });
  ASSERT_TRUE(printed.exported) << printed.exported.error();
  const std::string text = test_support::run("pdftotext '" + printed.pdf.string() + "' -");
  EXPECT_NE(text.find("ALDERWOOD STOOD"), std::string::npos) << "a chapter's first paragraph takes the look";
  EXPECT_NE(text.find("Keeper, Ann."), std::string::npos) << text;
}

TEST(FirstParagraphLook, AParagraphMeantForADropCapitalKeepsItsPlainLookWhenTheCapitalIsNotDrawn) {
  // A gap wider than the measure leaves no room beside the capital: the chapter's first paragraph
  // is set as plain lines, its first line in its own case; without the drop capital the look holds.
  for (const bool drop_cap : {true, false}) {
    SCOPED_TRACE(drop_cap);
    test_support::PrintedBlocks printed(
        "first-undrawn-cap", {paragraph("opening", "  Alderwood stood by the quay.")}, [&](model::Book& book) {
          look(false, true)(book);
          for (auto& style : book.style_profiles) {
            if (drop_cap) {
              style.drop_cap = model::DropCapSettings{};
              style.drop_cap->enabled = true;
              style.drop_cap->lines = 3;
              style.drop_cap->style = "dropped";
              style.drop_cap->gap_pt = 100000;
            }
          }
        });
    ASSERT_TRUE(printed.exported) << printed.exported.error();
    const std::string text = test_support::run("pdftotext '" + printed.pdf.string() + "' -");
    EXPECT_NE(text.find(drop_cap ? "Alderwood stood" : "ALDERWOOD STOOD"), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace sorvel::print
