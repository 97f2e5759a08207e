// A part's divider page in print, judged by pdftotext's word boxes: the number line small in the
// body face, the title as a level-1 heading, the subtitle a little larger than the text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

#include "tests/print/printed_blocks.hpp"
#include "tests/support/command_output.hpp"

namespace sorvel::print {
namespace {

void adjust_part(model::Book& book, std::optional<std::uint32_t> number) {
  for (auto& section : book.sections)
    if (auto* part = std::get_if<model::Part>(&section)) {
      part->part_number = number;
      part->title = "Coastlands";
      part->subtitle = "Riverward";
    }
}

double height(const test_support::WordBox& box) { return box.y_max - box.y_min; }

TEST(PartPages, TheNumberLineTitleAndSubtitleTakeTheirSizes) {
  test_support::PrintedBlocks numbered("part-numbered", {}, [](model::Book& book) { adjust_part(book, 3); });
  ASSERT_TRUE(numbered.exported) << numbered.exported.error();
  const int page = numbered.page_with("Coastlands");
  ASSERT_GT(page, 0);
  const auto boxes = test_support::word_boxes(numbered.pdf.string(), page);
  ASSERT_TRUE(boxes.count("Part") && boxes.count("3") && boxes.count("Riverward"));
  // Sizes 0.85, 2 and 1.1 times the text's.
  EXPECT_NEAR(height(boxes.at("Part")) / height(boxes.at("Riverward")), 0.85 / 1.1, 0.05);
  EXPECT_NEAR(height(boxes.at("Coastlands")) / height(boxes.at("Riverward")), 2.0 / 1.1, 0.1);
  // In that order down the page, from the top of its text block: no sinkage.
  EXPECT_LT(boxes.at("Part").y_max, boxes.at("Coastlands").y_max);
  EXPECT_LT(boxes.at("Coastlands").y_max, boxes.at("Riverward").y_min);
  double page_height = 0;
  std::sscanf(test_support::run("pdfinfo -f " + std::to_string(page) + " -l " + std::to_string(page) + " '" +
                                numbered.pdf.string() + "' | grep 'Page.*size'")
                  .c_str(),
              "Page %*d size: %*f x %lf", &page_height);
  ASSERT_GT(page_height, 0);
  EXPECT_LT(boxes.at("Part").y_min, 0.2 * page_height) << "the number line stands at the top of the page";

  test_support::PrintedBlocks plain("part-plain", {},
                                    [](model::Book& book) { adjust_part(book, std::nullopt); });
  ASSERT_TRUE(plain.exported) << plain.exported.error();
  const int unnumbered = plain.page_with("Coastlands");
  ASSERT_GT(unnumbered, 0);
  EXPECT_EQ(test_support::word_boxes(plain.pdf.string(), unnumbered).count("Part"), 0u);
}

// Only the pages left empty to reach a right-hand page are blank, and they keep their folio: a
// chapter after a part page, with or without right-hand starts, opens on a page that carries its
// folio (pdftotext judges which pages hold words).
TEST(PartPages, OnlyThePagesLeftEmptyAreBlank) {
  // With one front-matter page more, the part stands on the other side of the spread.
  std::size_t blanks_in_all = 0;
  for (const auto& [recto, extra_page] : {std::pair{false, false}, {true, false}, {true, true}}) {
    SCOPED_TRACE(std::string(recto ? "right-hand chapters" : "chapters on the next page") +
                 (extra_page ? ", one page more" : ""));
    const auto adjust = [&](model::Book& book) {
      adjust_part(book, 2);
      book.export_settings.print.recto_chapter_start = recto;
      book.export_settings.print.include_page_numbers = true;
      if (extra_page) {
        model::FrontMatterBlock blurb;
        blurb.id = "fm-blurb";
        blurb.role = "blurb";
        blurb.nodes = {test_support::paragraph("b1", "Praise for the harbour books.")};
        book.sections.insert(book.sections.begin(), blurb);
      }
    };
    test_support::PrintedBlocks printed(recto ? "part-blank-recto" : "part-blank-next", {}, adjust);
    ASSERT_TRUE(printed.exported) << printed.exported.error();
    const auto& pages = printed.exported->pages;
    const int part = printed.page_with("Coastlands");
    ASSERT_GT(part, 0);
    std::size_t blanks = 0;
    for (std::size_t i = 0; i < pages.size(); ++i) {
      const std::string number = std::to_string(i + 1);
      const std::string words = test_support::run("pdftotext -f " + number + " -l " + number + " '" +
                                                  printed.pdf.string() + "' - | tr -d ' \\n\\f'");
      // A page left empty carries nothing but its furniture: here the folio.
      const std::string furniture = pages[i].blank && pages[i].folio_printed ? pages[i].label : "";
      EXPECT_EQ(pages[i].blank ? words == furniture : !words.empty(), true)
          << "page " << number << " holds \"" << words.substr(0, 40) << "\"";
      blanks += pages[i].blank;
      blanks_in_all += pages[i].blank;
      if (pages[i].blank) {
        EXPECT_TRUE(pages[i].folio_printed) << "page " << number << " keeps its folio";
        EXPECT_FALSE(pages[i].label.empty()) << "page " << number;
      }
    }
    // The book's one chapter is page 1: it opens on the next right-hand page after the part,
    // with right-hand starts or without, and only the page that reaches it is left empty.
    EXPECT_EQ(blanks, part % 2 == 1 ? 1u : 0u);
    const std::size_t opening = static_cast<std::size_t>(part) + (part % 2 == 1 ? 2 : 1);
    ASSERT_LE(opening, pages.size());
    EXPECT_TRUE(pages[opening - 1].opens_section);
    EXPECT_FALSE(pages[opening - 1].blank);
  }
  EXPECT_GT(blanks_in_all, 0u) << "some page is left empty to reach a right-hand page";
}

// A subtitle wider than the text block is wrapped onto centred lines of its own: set as one line
// it would run past the page's edge and lose its words to the trim.
TEST(PartPages, ALongSubtitleIsWrappedWithinThePage) {
  const std::string subtitle =
      "Being an account of the harbour, its lights, its keepers and the long winter when the "
      "lamp went dark and the boats came home by the stars alone";
  test_support::PrintedBlocks printed("part-long-subtitle", {}, [&](model::Book& book) {
    adjust_part(book, 1);
    for (auto& section : book.sections)
      if (auto* part = std::get_if<model::Part>(&section)) part->subtitle = subtitle;
  });
  ASSERT_TRUE(printed.exported) << printed.exported.error();
  const int page = printed.page_with("Coastlands");
  ASSERT_GT(page, 0);
  double page_width = 0, page_height = 0;
  std::sscanf(test_support::run("pdfinfo -f " + std::to_string(page) + " -l " + std::to_string(page) + " '" +
                                printed.pdf.string() + "' | grep 'Page.*size'")
                  .c_str(),
              "Page %*d size: %lf x %lf", &page_width, &page_height);
  ASSERT_GT(page_width, 0);
  ASSERT_GT(page_height, 0);
  const auto boxes = test_support::every_word_box(printed.pdf.string(), page);
  const auto title =
      std::find_if(boxes.begin(), boxes.end(), [](const auto& b) { return b.first == "Coastlands"; });
  ASSERT_NE(title, boxes.end());
  // The subtitle's words: below the title, above the folio at the foot of the page.
  std::string printed_words;
  std::set<long> lines;
  for (const auto& [word, box] : boxes) {
    if (box.y_min < title->second.y_max || box.y_min > 0.85 * page_height) continue;
    printed_words += (printed_words.empty() ? "" : " ") + word;
    EXPECT_GE(box.x_min, 0) << word;
    EXPECT_LE(box.x_max, page_width) << word;
    lines.insert(std::lround(box.y_max));
  }
  EXPECT_EQ(printed_words, subtitle) << "every word of the subtitle on the page, in order";
  EXPECT_GE(lines.size(), 2u) << "the subtitle takes more than one line";
}

}  // namespace
}  // namespace sorvel::print
