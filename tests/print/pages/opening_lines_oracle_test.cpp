// A chapter opening's number line, point-of-view line and title, judged by pdftotext's word boxes:
// in every design the program ships and the one an imported manuscript gets, at any opener gap, the
// title's letters stay below the lines above it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "src/domain/style/built_in_designs.hpp"
#include "src/export/print/driver/pdf_export.hpp"
#include "src/import/assembly/imported_book.hpp"
#include "tests/print/book_fixtures.hpp"
#include "tests/print/printed_blocks.hpp"
#include "tests/support/command_output.hpp"

namespace sorvel::print {
namespace {

namespace fs = std::filesystem;

TEST(OpeningLines, ATitleNeverPrintsOverItsChaptersNumber) {
  const fs::path root = fs::temp_directory_path() / ("sorvel-opening-lines-" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "book");
  auto designs = domain::built_in_designs();
  ASSERT_TRUE(designs) << designs.error();
  std::vector<std::pair<std::string, model::StyleProfile>> profiles;
  for (const auto& design : *designs) profiles.emplace_back(design.key, design.profile);
  profiles.emplace_back("imported", importers::default_import_style_profile("imported"));

  struct Look {
    const char* name;
    std::optional<std::string> format;  // none: the design's own
    std::optional<float> gap_em;        // none: the design's own
    bool pov = false;                   // a point-of-view line between number and title
  };
  const std::vector<Look> looks = {
      {"as designed", std::nullopt, std::nullopt},
      {"label, no gap", "numeric", 0.0f},
      {"label, small gap", "label_written", 0.25f},
      {"big number, no gap", "number", 0.0f},
      {"point of view, no gap", "numeric", 0.0f, true},
      {"point of view, small gap", "label_written", 0.25f, true},
      {"big number, point of view, no gap", "number", 0.0f, true},
  };
  for (const auto& [key, profile] : profiles) {
    for (const auto& look : looks) {
      auto book = test_support::short_novel(1, 120);
      auto& chapter = std::get<model::Chapter>(
          *std::find_if(book.sections.begin(), book.sections.end(),
                        [](const auto& s) { return std::holds_alternative<model::Chapter>(s); }));
      chapter.title = "Saltwater Hours";
      if (look.pov) chapter.pov = "Told by Agnes Quigley";
      model::StyleProfile style = profile;
      style.id = book.style_profiles.front().id;
      if (look.format) style.chapter_number_format = look.format;
      if (look.gap_em) style.chapter_opener_gap_em = look.gap_em;
      if (look.pov) style.show_chapter_pov = true;
      const bool numbered = style.chapter_number_format.value_or("numeric") != "none";
      book.style_profiles = {style};
      const std::string what = key + ", " + look.name;
      auto exported = run_pdf_export({book, root / "book"});
      ASSERT_TRUE(exported) << what << ": " << exported.error();
      const fs::path pdf = root / "opening.pdf";
      std::ofstream(pdf, std::ios::binary | std::ios::trunc) << exported->bytes;
      int page = 0;
      for (std::size_t p = 0; p < exported->pages.size(); ++p)
        if (exported->pages[p].section_id == chapter.id) page = static_cast<int>(p) + 1;
      ASSERT_GT(page, 0) << what;
      // pdftotext reads the opening's lines in order: the number's words, then the title's, which
      // a design may set in capitals, small capitals or spaced out ("S ALTWATER", "S A L T").
      const auto words = test_support::every_word_box(pdf.string(), page);
      std::string letters;
      std::vector<std::size_t> word_of;
      for (std::size_t i = 0; i < words.size(); ++i)
        for (char c : words[i].first) {
          letters += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
          word_of.push_back(i);
        }
      const std::string wanted = "SALTWATERHOURS";
      const auto at = letters.find(wanted);
      ASSERT_NE(at, std::string::npos) << what << ": " << letters.substr(0, 200);
      const std::size_t first = word_of[at], last = word_of[at + wanted.size() - 1];
      double title_top = words[first].second.y_min;
      for (std::size_t i = first; i <= last; ++i) title_top = std::min(title_top, words[i].second.y_min);
      if (!numbered) continue;
      // Lines run together are read title first.
      EXPECT_GT(first, 0u) << what << ": no number line above the title";
      for (std::size_t i = 0; i < first; ++i)
        EXPECT_LE(words[i].second.y_max, title_top)
            << what << ": \"" << words[i].first << "\" reaches down into the title";
    }
  }
  fs::remove_all(root);
}

}  // namespace
}  // namespace sorvel::print
