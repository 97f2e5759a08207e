// The coverage report against fontconfig and hb-shape: a character is missing exactly when
// fontconfig does not list the face for it and hb-shape gives the face's empty glyph.
#include <gtest/gtest.h>

#include "src/fonts/coverage/glyph_coverage.hpp"
#include "src/fonts/shaping/graphemes.hpp"
#include "tests/fonts/font_fixtures.hpp"

namespace sorvel::fonts {
namespace {

using test::run_command;

bool fontconfig_lists(const std::string& file, char32_t c) {
  char charset[32];
  std::snprintf(charset, sizeof charset, ":charset=%x", static_cast<unsigned>(c));
  return run_command("fc-list '" + std::string(charset) + "' file").find(file) != std::string::npos;
}

bool hb_shape_finds(const std::string& file, char32_t c) {
  std::string text;
  append_utf8(text, c);
  return run_command("hb-shape --no-glyph-names --no-positions --no-clusters '" + file + "' '" + text +
                     "'") != "[0]\n";
}

TEST(CoverageOracle, MissingCharactersAgreeWithFontconfigAndHbShape) {
  const std::string sample = "Hello Ωμέγα Привет ✓ ∰ 漢字 ᚠᛇ ⴰⵣ ꓮ 😀";
  model::CoverageSlot request;
  request.slot = "ebook-body";
  request.family = "DejaVu Sans";
  request.text = std::vector<std::string>{sample};
  SlotCoverageRow row = coverage_row_for_slot(request, model::Book{}, {}, {});
  ASSERT_EQ(row.face, "DejaVu Sans");
  std::vector<std::string> expected;
  for (char32_t c : distinct_text_chars({sample})) {
    bool listed = fontconfig_lists(test::kDejaVuSans, c);
    EXPECT_EQ(listed, hb_shape_finds(test::kDejaVuSans, c)) << static_cast<unsigned>(c);
    if (!listed) {
      std::string one;
      append_utf8(one, c);
      expected.push_back(one);
    }
  }
  EXPECT_FALSE(expected.empty());
  EXPECT_EQ(row.missing_chars, expected);
  EXPECT_EQ(row.missing_count, expected.size());
}

TEST(CoverageOracle, SuggestedSystemFacesShowTheMissingCharacters) {
  // fontconfig's own answer for the CJK characters names a face that our loader agrees covers them.
  std::string listed = run_command("fc-list ':charset=6f22 5b57' file | head -1");
  ASSERT_FALSE(listed.empty());
  std::string file = listed.substr(0, listed.find(':'));
  FacePtr face = test::load_face(file);
  ASSERT_TRUE(face);
  EXPECT_TRUE(face->covers(U'漢'));
  EXPECT_TRUE(face->covers(U'字'));
}

}  // namespace
}  // namespace sorvel::fonts
