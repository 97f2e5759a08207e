// A book printed with bleed and small margins keeps its running heads and folios inside the
// printer's safe area (3/8 inch inside the trim) and off the text, judged by pdftotext's boxes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "src/export/print/driver/pdf_export.hpp"
#include "tests/print/book_fixtures.hpp"
#include "tests/support/command_output.hpp"

namespace sorvel::print {
namespace {

namespace fs = std::filesystem;

struct Word {
  double y_min, y_max;
  std::string text;
};

// The words of one page with their vertical extent, in points from the sheet's top.
std::vector<Word> words_of(const fs::path& pdf, std::uint32_t page) {
  const std::string n = std::to_string(page);
  const std::string html =
      test_support::run("pdftotext -bbox -f " + n + " -l " + n + " '" + pdf.string() + "' -");
  static const std::regex word(
      R"re(<word xMin="[^"]*" yMin="([^"]*)" xMax="[^"]*" yMax="([^"]*)">([^<]*)</word>)re");
  std::vector<Word> out;
  for (std::sregex_iterator it(html.begin(), html.end(), word), end; it != end; ++it)
    out.push_back({std::stod((*it)[1]), std::stod((*it)[2]), (*it)[3]});
  return out;
}

TEST(FurnitureMarginsInPrint, HeadsAndFoliosStayInsideTheSafeAreaUnderBleed) {
  const fs::path root =
      fs::temp_directory_path() / ("sorvel-furniture-margins-" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "book" / "assets");
  auto book = test_support::short_novel(1, 1500);
  auto& print = book.export_settings.print;
  print.bleed = model::BleedSettings{true, 3.175f};
  print.page_settings.margin_top_in = print.page_settings.margin_bottom_in = 0.3f;
  print.running_header_right = "custom";
  print.running_header_right_text = "HEADWORD";
  auto exported = run_pdf_export({book, root / "book"});
  ASSERT_TRUE(exported) << exported.error();
  const fs::path pdf = root / "margins.pdf";
  std::ofstream(pdf, std::ios::binary) << exported->bytes;

  const double pt_per_mm = 72 / 25.4, bleed = 3.175 * pt_per_mm, safe = (3.175 + 9.525) * pt_per_mm;
  const double sheet_height = (print.page_settings.trim_height_in * 25.4 + 2 * 3.175) * pt_per_mm;
  std::uint32_t judged = 0;
  for (std::uint32_t p = 3; p <= exported->pages.size(); p += 2) {  // right-hand pages after the opening
    const auto& page = exported->pages[p - 1];
    if (page.blank || page.opens_section) continue;
    const auto words = words_of(pdf, p);
    const auto head =
        std::find_if(words.begin(), words.end(), [](const Word& w) { return w.text == "HEADWORD"; });
    const auto folio =
        std::find_if(words.begin(), words.end(), [&](const Word& w) { return w.text == page.label; });
    ASSERT_NE(head, words.end()) << "page " << p;
    ASSERT_NE(folio, words.end()) << "page " << p;
    // pdftotext boxes a word by its font's whole ascent and descent; the letters themselves stay
    // inside when the box passes the safe line by no more than a quarter of the furniture's size.
    const double quarter_em = 0.25 * 0.8 * 11;
    EXPECT_GE(head->y_min, safe - quarter_em)
        << "the head of page " << p << " reaches into the trim's margin";
    EXPECT_LE(folio->y_max, sheet_height - safe + quarter_em) << "the folio of page " << p;
    // The text block begins below the head.
    double text_top = sheet_height;
    for (const Word& w : words)
      if (&w != &*head && &w != &*folio && w.y_min > head->y_max - 0.1)
        text_top = std::min(text_top, w.y_min);
    EXPECT_GT(text_top, head->y_max) << "page " << p;
    EXPECT_GT(head->y_min, bleed);
    ++judged;
  }
  EXPECT_GT(judged, 0u);
  fs::remove_all(root);
}

}  // namespace
}  // namespace sorvel::print
