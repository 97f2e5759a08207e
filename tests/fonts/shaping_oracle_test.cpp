// Our shaping against HarfBuzz's own command-line shaper, glyph by glyph, for the scripts
// the print export sets.
#include <gtest/gtest.h>

#include <sstream>

#include "src/fonts/shaping/shaping.hpp"
#include "tests/fonts/font_fixtures.hpp"

namespace sorvel::fonts {
namespace {

using test::run_command;

// "[gid=cluster@dx,dy+advance|...]" as written by hb-shape --no-glyph-names.
std::string ours(const LoadedFace& face, std::string_view text) {
  ShapedRun run = shape_text(face, text);
  std::ostringstream out;
  out << '[';
  for (std::size_t i = 0; i < run.glyphs.size(); ++i) {
    const ShapedGlyph& g = run.glyphs[i];
    if (i) out << '|';
    out << g.glyph << '=' << g.cluster;
    if (g.x_offset || g.y_offset) out << '@' << g.x_offset << ',' << g.y_offset;
    out << '+' << g.x_advance;
  }
  out << ']';
  return out.str();
}

TEST(ShapingOracle, GlyphsAndAdvancesMatchHbShape) {
  struct Case {
    std::string font;
    std::string text;
  } cases[] = {
      {test::kDejaVuSerif, "office affluent AVATAR"}, {test::kNotoSans, "Ἀθήνα καὶ Москва"},
      {test::kNotoNaskhArabic, "السلام عليكم"},       {test::kNotoHebrew, "שָׁלוֹם עולם"},
      {test::kNotoDevanagari, "नमस्ते दुनिया"},
  };
  for (const Case& c : cases) {
    FacePtr face = test::load_face(c.font);
    ASSERT_TRUE(face);
    std::string expected =
        run_command("hb-shape --no-glyph-names --utf8-clusters '" + c.font + "' '" + c.text + "'");
    while (!expected.empty() && (expected.back() == '\n')) expected.pop_back();
    EXPECT_EQ(ours(*face, c.text), expected) << c.text;
  }
}

TEST(ShapingOracle, LigaturesShapeToFewerGlyphs) {
  FacePtr face = test::load_face(test::kDejaVuSerif);
  EXPECT_LT(shape_text(*face, "ffi").glyphs.size(), 3u);
}

}  // namespace
}  // namespace sorvel::fonts
