// Title and copyright pages in print, judged by pdftotext: they follow their own settings like
// every other front-matter page: a folio unless `showPageNumber` is false, and the next page
// unless `beginOn` asks for a side.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "tests/print/printed_blocks.hpp"
#include "tests/support/command_output.hpp"

namespace sorvel::print {
namespace {

using test_support::PrintedBlocks;

// The last line of the page that holds anything: its folio when it carries one.
std::string last_line(const PrintedBlocks& printed, int page) {
  const std::string p = std::to_string(page);
  std::istringstream lines(
      test_support::run("pdftotext -layout -f " + p + " -l " + p + " '" + printed.pdf.string() + "' -"));
  std::string last;
  for (std::string line; std::getline(lines, line);) {
    const auto first = line.find_first_not_of(" \f"), end = line.find_last_not_of(" \f");
    if (first != std::string::npos) last = line.substr(first, end - first + 1);
  }
  return last;
}

model::FrontMatterBlock& front(model::Book& book, const std::string& role) {
  for (auto& section : book.sections)
    if (auto* block = std::get_if<model::FrontMatterBlock>(&section); block && block->role == role)
      return *block;
  throw std::runtime_error("no " + role);
}

// A title page carries no folio unless it asks for one; a copyright page carries its own.
TEST(FrontMatterPages, ATitlePageCarriesNoFolioUnlessItAsksForOne) {
  struct Case {
    const char* name;
    std::optional<bool> title_folio, copyright_folio;
    const char* title_foot;
    const char* copyright_foot;
  };
  for (const auto& c : {Case{"unset", {}, {}, "", "ii"}, Case{"off", false, false, "", ""},
                        Case{"title-on", true, {}, "i", "ii"}}) {
    PrintedBlocks printed(std::string("front-folios-") + c.name, {}, [&](model::Book& book) {
      front(book, "title_page").nodes = {test_support::paragraph("title-words", "Quilltitle")};
      front(book, "title_page").show_page_number = c.title_folio;
      front(book, "copyright").show_page_number = c.copyright_folio;
    });
    ASSERT_TRUE(printed.exported) << printed.exported.error();
    ASSERT_EQ(printed.page_with("Quilltitle"), 1) << c.name;
    ASSERT_EQ(printed.page_with("All rights reserved"), 2) << c.name;
    const std::string title_foot = last_line(printed, 1), copyright_foot = last_line(printed, 2);
    if (*c.title_foot)
      EXPECT_EQ(title_foot, c.title_foot) << c.name;
    else
      EXPECT_NE(title_foot, "i") << c.name;
    if (*c.copyright_foot)
      EXPECT_EQ(copyright_foot, c.copyright_foot) << c.name;
    else
      EXPECT_NE(copyright_foot, "ii") << c.name;
  }
}

TEST(FrontMatterPages, ATitlePageAfterAHalfTitleTakesTheNextPageUnlessItAsksForARecto) {
  for (const auto& begin_on : {std::optional<std::string>{}, std::optional<std::string>("recto")}) {
    PrintedBlocks printed(
        std::string("title-side-") + begin_on.value_or("unset"), {}, [&](model::Book& book) {
          front(book, "title_page").nodes = {test_support::paragraph("title-words", "Quilltitle")};
          front(book, "title_page").begin_on = begin_on;
          model::FrontMatterBlock half_title;
          half_title.id = "fm-half-title";
          half_title.role = "half_title";
          // A half title prints no heading of its own: its page is known by its line.
          half_title.title = "Half title";
          half_title.nodes.push_back(test_support::paragraph("half-words", "Quillhalf"));
          book.sections.insert(book.sections.begin(), half_title);
        });
    ASSERT_TRUE(printed.exported) << printed.exported.error();
    EXPECT_EQ(printed.page_with("Quillhalf"), 1);
    // The half title names the book too; the title page is the first page after it that does.
    int title = 0;
    for (int p = 2; p <= static_cast<int>(printed.exported->pages.size()) && !title; ++p) {
      const std::string page = std::to_string(p);
      if (test_support::run("pdftotext -f " + page + " -l " + page + " '" + printed.pdf.string() + "' -")
              .find("Quilltitle") != std::string::npos)
        title = p;
    }
    EXPECT_EQ(title, begin_on ? 3 : 2) << begin_on.value_or("unset");
  }
}

// Page 1 of the main matter is a right-hand page at every trim, as in any printed book. Title,
// copyright and part page fill pages 1 to 3; the first chapter, which once opened on the part
// page's back (a left-hand page 1), leaves it empty and opens on page 5. With a dedication the
// part page is the fourth and the chapter the fifth, as before: no page is added.
TEST(FrontMatterPages, TheFirstChapterIsPageOneOnARightHandPageAtEveryTrim) {
  struct Case {
    float width_in, height_in;
    bool dedication;
  };
  for (const Case& c :
       {Case{5.25f, 8, false}, Case{5.5f, 8.5f, false}, Case{6, 9, false}, Case{6, 9, true}}) {
    const std::string name =
        std::to_string(c.width_in) + "x" + std::to_string(c.height_in) + (c.dedication ? "-dedication" : "");
    SCOPED_TRACE(name);
    // The marker in the second paragraph: the first may open with a drop capital.
    PrintedBlocks printed(
        "first-recto-" + name,
        {test_support::paragraph("opening", "It was morning."),
         test_support::paragraph("marker", "Quillopening")},
        [&](model::Book& book) {
          book.export_settings.print.page_settings.trim_width_in = c.width_in;
          book.export_settings.print.page_settings.trim_height_in = c.height_in;
          if (!c.dedication) return;
          model::FrontMatterBlock dedication;
          dedication.id = "fm-dedication";
          dedication.role = "dedication";
          dedication.title = "Dedication";
          dedication.nodes.push_back(test_support::paragraph("dedication-words", "Quillfor"));
          auto before_part = std::find_if(
              book.sections.begin(), book.sections.end(),
              [](const model::Section& section) { return std::holds_alternative<model::Part>(section); });
          book.sections.insert(before_part, dedication);
        });
    ASSERT_TRUE(printed.exported) << printed.exported.error();
    EXPECT_EQ(printed.page_with("Quillopening"), 5);
    EXPECT_EQ(last_line(printed, 5), "1");
    EXPECT_EQ(printed.page_with("The Coast"), c.dedication ? 4 : 3);
    if (c.dedication) {
      EXPECT_EQ(printed.page_with("Quillfor"), 3);
    }
  }
}

// An untitled back-matter section is headed by its role's name, whatever the role; an untitled
// front-matter section only when it asks to show its heading.
TEST(FrontMatterPages, AnUntitledMatterSectionIsHeadedByItsRolesNameWhereItsKindShowsOne) {
  struct Case {
    const char* role;
    bool back;
    std::optional<bool> show_heading;
    const char* heading;  // empty: no heading
  };
  for (const auto& c : {Case{"preface", false, {}, ""}, Case{"preface", false, true, "Preface"},
                        Case{"glossary", true, {}, "Glossary"}, Case{"other", true, {}, "Back Matter"},
                        Case{"blank", true, {}, "Blank"}, Case{"other", true, false, ""}}) {
    const std::string tag =
        std::string("untitled-") + c.role + (c.show_heading ? *c.show_heading ? "-shown" : "-hidden" : "");
    PrintedBlocks printed(tag, {}, [&](model::Book& book) {
      model::Paragraph words;
      words.id = "matter-words";
      words.runs.emplace_back().text = "Quillmatter words of the section.";
      if (c.back) {
        model::BackMatterBlock block;
        block.id = "matter";
        block.role = c.role;
        block.show_heading = c.show_heading;
        block.nodes.emplace_back(words);
        book.sections.emplace_back(block);
      } else {
        model::FrontMatterBlock block;
        block.id = "matter";
        block.role = c.role;
        block.show_heading = c.show_heading;
        block.nodes.emplace_back(words);
        book.sections.insert(book.sections.begin() + 2, block);
      }
    });
    ASSERT_TRUE(printed.exported) << printed.exported.error();
    const int page = printed.page_with("Quillmatter");
    ASSERT_GT(page, 0) << tag;
    const std::string p = std::to_string(page);
    const std::string text =
        test_support::run("pdftotext -f " + p + " -l " + p + " '" + printed.pdf.string() + "' -");
    const std::string body = text.substr(0, text.find("Quillmatter"));
    if (*c.heading)
      EXPECT_NE(body.find(c.heading), std::string::npos) << tag << ":\n" << text;
    else
      EXPECT_EQ(body.find_first_not_of(" \n\f"), std::string::npos) << tag << ": no heading\n" << text;
  }
}

// A front-matter title takes only the heading's own space: against the same page untitled, the
// body is lowered by that and no more.
TEST(FrontMatterPages, AMatterTitleTakesOnlyItsOwnSpace) {
  float base = 0, multiplier = 0;
  const auto body_top = [&](bool headed) {
    PrintedBlocks printed(headed ? "matter-title-on" : "matter-title-off", {}, [&](model::Book& book) {
      model::HeadingStyleRule rule;
      rule.level = 1;
      rule.font_size_pt = 20;
      for (auto& profile : book.style_profiles) profile.heading_rules = {rule};
      base = book.style_profiles.front().typography.base_font_size_pt;
      multiplier = book.style_profiles.front().typography.line_height_multiplier;
      model::FrontMatterBlock preface;
      preface.id = "preface";
      preface.role = "preface";
      preface.title = "Lighthouse";
      preface.show_heading = headed;
      preface.nodes = {test_support::paragraph("p", "Alderwood keepers trimmed the wick.")};
      book.sections.insert(book.sections.begin() + 1, preface);
    });
    EXPECT_TRUE(printed.exported) << printed.exported.error();
    const int page = printed.page_with("Alderwood");
    EXPECT_GT(page, 0);
    const auto boxes = test_support::word_boxes(printed.pdf.string(), page);
    EXPECT_EQ(boxes.count("Lighthouse"), headed ? 1u : 0u);
    return boxes.count("Alderwood") ? boxes.at("Alderwood").y_min : 0.0;
  };
  const double untitled = body_top(false), titled = body_top(true);
  ASSERT_GT(untitled, 0);
  // Half the base size above the title, its line at 20 pt, a quarter of the base size below.
  EXPECT_NEAR(titled - untitled, 0.75 * base + 20 * multiplier, 1.0);
}

}  // namespace
}  // namespace sorvel::print
