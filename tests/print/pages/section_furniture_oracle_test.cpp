// Folios and running heads of a section's pages, judged by pdftotext: the style's page furniture
// over the print settings, and the sections that carry none (a "blank" layout, a full-page image).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "json/text.hpp"
#include "src/export/print/driver/pdf_export.hpp"
#include "tests/print/book_fixtures.hpp"
#include "tests/print/printed_blocks.hpp"
#include "tests/support/command_output.hpp"

namespace sorvel::print {
namespace {

namespace fs = std::filesystem;

using test_support::run;

const char* const kBackTitle = "Glossary of the Coast";

bool has_line(const std::string& text, const std::string& wanted) {
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    const auto first = line.find_first_not_of(" \f"), last = line.find_last_not_of(" \f");
    if (first != std::string::npos && line.substr(first, last - first + 1) == wanted) return true;
  }
  return false;
}

struct Furniture {
  bool heads = false;
  bool folios = false;
  bool operator==(const Furniture&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Furniture& f) {
  return out << "{heads " << f.heads << ", folios " << f.folios << "}";
}

class SectionFurniture : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("sorvel-section-furniture-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "book" / "assets");
  }
  void TearDown() override { fs::remove_all(root_); }

  // What the inner pages of the last chapter and of the back matter after it carry; a kind of
  // furniture counts when every inner page of the section carries it.
  std::pair<Furniture, Furniture> furniture_of(const model::Book& book) {
    auto exported = run_pdf_export({book, root_ / "book"});
    EXPECT_TRUE(exported) << (exported ? "" : exported.error());
    if (!exported) return {};
    const fs::path pdf = root_ / "furniture.pdf";
    std::ofstream(pdf, std::ios::binary) << exported->bytes;
    const auto pages = static_cast<std::uint32_t>(exported->pages.size());
    std::vector<std::string> texts(pages + 1);
    std::uint32_t back_opening = 0;
    for (std::uint32_t p = 1; p <= pages; ++p) {
      const std::string n = std::to_string(p);
      texts[p] = run("pdftotext -layout -f " + n + " -l " + n + " '" + pdf.string() + "' -");
      if (!back_opening && exported->pages[p - 1].section_id == "glossary") back_opening = p;
    }
    const std::string chapter_title = std::get<model::Chapter>(book.sections[book.sections.size() - 2]).title;
    auto judge = [&](std::uint32_t first, std::uint32_t last, const std::string& title) {
      Furniture all{true, true};
      // A section of one page (a blank one) is judged by that page, else by its inner pages.
      for (std::uint32_t p = first < last ? first + 1 : first; p <= last; ++p) {
        if (exported->pages[p - 1].blank) continue;
        const std::string& text = texts[p];
        all.heads &=
            text.find("The Harbour Keeper") != std::string::npos || text.find(title) != std::string::npos;
        all.folios &= !exported->pages[p - 1].label.empty() && has_line(text, exported->pages[p - 1].label);
      }
      return all;
    };
    EXPECT_GT(back_opening, 0u);
    const auto chapter = exported->facts.chapter_ranges.at("chapter/chapter-2");
    return {judge(chapter.first, back_opening - 1, chapter_title), judge(back_opening, pages, kBackTitle)};
  }

  fs::path root_;
};

TEST_F(SectionFurniture, TheStyleAndTheSectionDecideFoliosAndRunningHeads) {
  struct Case {
    const char* name;
    std::function<void(model::Book&, model::Chapter&, model::BackMatterBlock&)> adjust;
    Furniture chapter, back;
  };
  auto style = [](model::Book& book) -> model::PageFurnitureStyle& {
    auto& profile = book.style_profiles.front();
    if (!profile.page_furniture) profile.page_furniture = model::PageFurnitureStyle{};
    return *profile.page_furniture;
  };
  const std::vector<Case> cases = {
      {"both shown", [](auto&, auto&, auto&) {}, {true, true}, {true, true}},
      {"a chapter laid out blank: one empty page",
       [](auto&, auto& chapter, auto&) { chapter.layout = "blank"; },
       {false, false},
       {true, true}},
      {"a full-page image",
       [](auto&, auto&, auto& back) { back.role = "full_page_image"; },
       {true, true},
       {false, true}},
      {"the style hides folios",
       [&](auto& book, auto&, auto&) { style(book).show_page_numbers = false; },
       {true, false},
       {true, false}},
      {"the style shows heads the settings do not",
       [&](auto& book, auto&, auto&) {
         book.export_settings.print.include_running_headers = false;
         style(book).show_running_headers = true;
       },
       {true, true},
       {true, true}},
      {"the settings hide heads",
       [](auto& book, auto&, auto&) { book.export_settings.print.include_running_headers = false; },
       {false, true},
       {false, true}},
  };
  for (const auto& c : cases) {
    auto book = test_support::short_novel(2, 1800);  // the fixture asks for running heads
    model::BackMatterBlock back;
    back.id = "glossary";
    back.role = "glossary";
    back.title = kBackTitle;
    back.nodes = std::get<model::Chapter>(book.sections.back()).nodes;
    book.sections.emplace_back(back);
    c.adjust(book, std::get<model::Chapter>(book.sections[book.sections.size() - 2]),
             std::get<model::BackMatterBlock>(book.sections.back()));
    const auto [chapter_furniture, back_furniture] = furniture_of(book);
    EXPECT_EQ(chapter_furniture, c.chapter) << c.name;
    EXPECT_EQ(back_furniture, c.back) << c.name;
  }
}

// A chapter set in a design of its own keeps the design's folio to its last page: the last
// chapter of a volume that ends the book, and a chapter with back matter after it. The folio's
// type follows the design's larger body size.
TEST_F(SectionFurniture, AChaptersLastPageCarriesTheFolioOfItsOwnStyle) {
  for (const bool in_volume : {true, false}) {
    SCOPED_TRACE(in_volume ? "volume ending the book" : "back matter after the chapter");
    auto book = test_support::short_novel(2, 2400);
    model::ChapterDesignOverrides overrides;
    overrides.style = *json::parse(R"({"typography":{"baseFontSizePt":15}})");
    book.chapter_designs.push_back({"large", "Large", overrides});
    std::vector<model::Section> kept;
    model::Volume volume;
    volume.id = "volume";
    volume.title = "Tidebook";
    for (auto& section : book.sections) {
      if (auto* chapter = std::get_if<model::Chapter>(&section); chapter && in_volume)
        volume.sections.push_back(section);
      else if (!std::holds_alternative<model::BackMatterBlock>(section))
        kept.push_back(section);
    }
    if (in_volume) {
      kept.push_back(model::Section{volume});
    } else {
      model::BackMatterBlock afterword;
      afterword.id = "afterword";
      afterword.role = "afterword";
      afterword.title = "Afterlight";
      afterword.nodes = {test_support::paragraph("after", "Lanterns burned along the mole.")};
      kept.push_back(model::Section{afterword});
    }
    book.sections = std::move(kept);
    std::string last_id;
    const auto design_last = [&](std::vector<model::Section>& sections) {
      for (auto it = sections.rbegin(); it != sections.rend(); ++it)
        if (auto* chapter = std::get_if<model::Chapter>(&*it)) {
          chapter->chapter_design_id = std::string("large");
          last_id = chapter->id;
          return;
        }
    };
    design_last(in_volume ? std::get<model::Volume>(book.sections.back()).sections : book.sections);
    auto exported = run_pdf_export({book, root_ / "book"});
    ASSERT_TRUE(exported) << exported.error();
    const fs::path pdf = root_ / "designed.pdf";
    std::ofstream(pdf, std::ios::binary) << exported->bytes;
    // The height of the folio: the lowest word of the page, made of digits.
    const auto folio_height = [&](int page) {
      double lowest = -1, height = 0;
      for (const auto& [word, box] : test_support::every_word_box(pdf.string(), page))
        if (!word.empty() && word.find_first_not_of("0123456789") == std::string::npos &&
            box.y_min > lowest) {
          lowest = box.y_min;
          height = box.y_max - box.y_min;
        }
      return height;
    };
    std::vector<int> pages;
    // The chapter's pages: those it set, not the next section's opening page.
    for (std::size_t p = 0; p < exported->pages.size(); ++p) {
      const auto& record = exported->pages[p];
      if (record.section_in_force == last_id && (record.section_id.empty() || record.section_id == last_id) &&
          record.folio_printed)
        pages.push_back(static_cast<int>(p) + 1);
    }
    ASSERT_GE(pages.size(), 3u);
    const double inner = folio_height(pages[pages.size() - 2]);
    EXPECT_GT(inner, 0);
    EXPECT_NEAR(folio_height(pages.back()), inner, 0.5) << "the chapter's last page, " << pages.back();
  }
}

}  // namespace
// A chapter known by its number alone is named by it in the running heads of its pages, where a
// blank head stood.
TEST_F(SectionFurniture, AChapterKnownByItsNumberIsNamedByItInTheRunningHeads) {
  auto book = test_support::short_novel(2, 1800);
  auto& chapter = std::get<model::Chapter>(book.sections.back());
  chapter.title.clear();
  ASSERT_TRUE(chapter.chapter_number.has_value());
  const std::string wanted = "chapter " + std::to_string(*chapter.chapter_number);
  auto exported = run_pdf_export({book, root_ / "book"});
  ASSERT_TRUE(exported) << exported.error();
  const fs::path pdf = root_ / "numbered.pdf";
  std::ofstream(pdf, std::ios::binary) << exported->bytes;
  const auto range = exported->facts.chapter_ranges.at("chapter/" + chapter.id);
  ASSERT_GT(range.second, range.first + 1) << "the chapter needs inner pages";
  int named = 0;
  for (std::uint32_t p = range.first + 1; p <= range.second; ++p) {
    const std::string n = std::to_string(p);
    std::string text = run("pdftotext -f " + n + " -l " + n + " '" + pdf.string() + "' -");
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    if (text.find(wanted) != std::string::npos) ++named;
  }
  // Right-hand pages name the chapter, left-hand ones the book.
  EXPECT_GE(named, static_cast<int>(range.second - range.first) / 2 - 1);
  EXPECT_GT(named, 0);
}

}  // namespace sorvel::print
