// Colour contrast, visual order of right-to-left lines, and the small list helpers.
#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include <cmath>
#include <limits>

#include "json/text.hpp"
#include "src/domain/layout/bidi/visual_order.hpp"
#include "src/domain/layout/colour/contrast.hpp"
#include "src/domain/layout/helpers/node_region.hpp"
#include "src/domain/layout/helpers/small_lists.hpp"
#include "src/domain/layout/pictures/ornament.hpp"
#include "tests/layout/layout_test_support.hpp"

namespace sorvel::domain {
namespace {

// The ratio is (lighter + 0.05) / (darker + 0.05) over relative luminance, so it runs from 1 for
// equal colours to 21 for black on white: 1.05 / 0.05.
TEST(Contrast, WorkedCases) {
  EXPECT_FLOAT_EQ(contrast_ratio("#000000", "#ffffff"), 21);
  EXPECT_FLOAT_EQ(contrast_ratio(" ##FFFFFF ", "fff"), 1);
  EXPECT_FLOAT_EQ(contrast_ratio("", "#000"), 1);
  // Each channel is 119 / 255, about 0.467, which is 0.1845 in linear light; 1.05 / 0.2345 gives
  // 4.478.
  EXPECT_NEAR(contrast_ratio("#777777", "#ffffff"), 4.48, 0.005);
  EXPECT_FLOAT_EQ(contrast_ratio("#ffff", "#000"), 1);  // not a colour: black
  EXPECT_EQ(double_each_char("abc"), "aabbcc");
  // Doubling goes by character: doubling bytes would give c3 c3 a9 a9, which is not valid UTF-8.
  EXPECT_EQ(double_each_char("\xc3\xa9"), "\xc3\xa9\xc3\xa9");
}

// Gives the words as they stand on the page, leftmost first. The level is the base direction of
// the line: 0 runs left to right, 1 right to left.
std::vector<std::string> visual(const std::string& text, int level) {
  std::vector<std::string> out;
  for (const auto& span : visual_span_order(testing::words(text), level)) out.push_back(span.text);
  return out;
}

TEST(VisualOrder, ReversesRightToLeftRuns) {
  // Hebrew alef-bet and gimel-dalet stand between two Latin words.
  const std::string ab = "\xd7\x90\xd7\x91", gd = "\xd7\x92\xd7\x93";
  using V = std::vector<std::string>;
  // The word levels are 0 1 1 0, so just the two middle words change places. With base level 1
  // below they are 2 1 1 2: the whole line is turned round.
  EXPECT_EQ(visual("abc " + ab + " " + gd + " xyz", 0), (V{"abc", gd, ab, "xyz"}));
  EXPECT_EQ(visual("abc " + ab + " " + gd + " xyz", 1), (V{"xyz", gd, ab, "abc"}));
  EXPECT_EQ(visual("one two three", 0), (V{"one", "two", "three"}));
  // Arabic numbers keep their own order inside a right-to-left run.
  const std::string salam = "\xd8\xb3\xd9\x84\xd8\xa7\xd9\x85";
  // Levels 0 1 2 1: the run after "go" is reversed around the number, which stays in the middle
  // with its digits as 12, not 21.
  EXPECT_EQ(visual("go " + salam + " 12 " + salam, 0), (V{"go", salam, "12", salam}));
  EXPECT_TRUE(has_right_to_left(testing::words("abc " + ab), 0));
  EXPECT_FALSE(has_right_to_left(testing::words("abc def"), 0));

  auto spans = testing::words("a b c");
  spans[0].space_after = false;  // "ab c"
  // The list holds indexes, leftmost first. A flag copied along with its own word would put the
  // gap on the wrong side: b carries the space before c, and in the order c b a that would fall
  // between b and a.
  auto copies = copy_spans_in_visual_order(spans, {2, 1, 0});
  EXPECT_TRUE(copies[0].space_after);   // c then b: neighbours, so the flag of b (the earlier)
  EXPECT_FALSE(copies[1].space_after);  // b then a: a's own flag, clear
  EXPECT_FALSE(copies[2].space_after);  // the last span
  EXPECT_EQ(join_span_text(spans), "ab c");
}

// ICU is the judge: a left-to-right line is answered without the bidirectional algorithm only
// when it holds no character that algorithm could set at an odd level.
TEST(VisualOrder, ALineIsRightToLeftExactlyWhenTheBidiAlgorithmSaysSo) {
  // The loop asks one way only: a character of these classes must be reported. A missed one would
  // let its line skip the algorithm and keep its reading order on the page.
  for (UChar32 c = 0; c <= 0x10FFFF; ++c) {
    const auto direction = u_charDirection(c);
    if (direction == U_RIGHT_TO_LEFT || direction == U_RIGHT_TO_LEFT_ARABIC || direction == U_ARABIC_NUMBER ||
        direction == U_RIGHT_TO_LEFT_EMBEDDING || direction == U_RIGHT_TO_LEFT_OVERRIDE ||
        direction == U_RIGHT_TO_LEFT_ISOLATE) {
      ASSERT_TRUE(opens_right_to_left(static_cast<char32_t>(c))) << std::hex << c;
    }
  }
  // The override case is written as two literals because a hex escape takes in as many hex digits
  // as follow, and d, e and f are such digits.
  const struct {
    std::string text;
    bool right_to_left;
  } cases[] = {
      // Curly quotes and accents; Arabic-Indic digits (the space between them is set right to
      // left); a right-to-left override and mark; an Adlam letter beyond the first plane; an emoji.
      {"\xe2\x80\x9cIt is a truth,\xe2\x80\x9d said she\xe2\x80\x99s caf\xc3\xa9", false},
      {"one \xd9\xa1 \xd9\xa2 two", true},
      {"abc \xe2\x80\xae"
       "def",
       true},
      {"abc \xe2\x80\x8f def", true},
      {"abc \xf0\x9e\xa4\x80 def", true},
      {"abc \xf0\x9f\x98\x80 def", false},
  };
  for (const auto& [text, right_to_left] : cases)
    EXPECT_EQ(has_right_to_left(testing::words(text), 0), right_to_left) << text;
}

TEST(SmallLists, InitialsSpinePathsAndReferenceTargets) {
  using V = std::vector<std::string>;
  // Each piece between hyphens gives its first character in upper case and a full stop; empty
  // pieces give nothing, so a hyphen at either end adds no entry.
  EXPECT_EQ(hyphen_piece_initials("ab-cd"), (V{"A.", "C."}));
  EXPECT_EQ(hyphen_piece_initials("-cd"), (V{"C."}));
  EXPECT_EQ(hyphen_piece_initials("cd-"), (V{"C."}));
  EXPECT_EQ(hyphen_piece_initials("--"), V{});
  EXPECT_EQ(hyphen_piece_initials(""), V{});
  EXPECT_EQ(hyphen_piece_initials("x\xe2\x80\x93y"), (V{"X."}));
  // The upper case of ß is SS, so an initial can be longer than one character.
  EXPECT_EQ(hyphen_piece_initials("\xc3\x9f"
                                  "a"),
            (V{"SS."}));
  // Just the first code point is taken: the combining accent is lost here, while the precomposed é
  // below becomes É.
  EXPECT_EQ(hyphen_piece_initials("e\xcc\x81"
                                  "a"),
            (V{"E."}));
  EXPECT_EQ(hyphen_piece_initials("(ab)"), (V{"(."}));
  EXPECT_EQ(hyphen_piece_initials("x'y"), (V{"X."}));
  EXPECT_EQ(hyphen_piece_initials("\xc3\xa9"
                                  "a"),
            (V{"\xc3\x89."}));
  EXPECT_EQ(hyphen_piece_initials("2nd"), (V{"2."}));

  std::map<std::string, EpubManifestItem> manifest{
      {"c1", {"text/c1.xhtml", false}}, {"c2", {"text/c2.xhtml", false}}, {"nav", {"nav.xhtml", true}}};
  // Spine order and repeats are kept. The item with its flag set, the unknown id x and C1, which
  // differs from c1 in case, are left out.
  EXPECT_EQ(spine_document_paths({"c1", "nav", "c2", "c1", "x", "C1"}, manifest),
            (V{"text/c1.xhtml", "text/c2.xhtml", "text/c1.xhtml"}));
  EXPECT_TRUE(spine_document_paths({"c1"}, {}).empty());

  std::vector<EntityIdEntry> entries;
  // Ids are 0, 2, 4 and so on, so a path made from the position instead of the id would show:
  // position 19 has id 38.
  for (std::uint64_t i = 0; i < 25; ++i)
    entries.push_back({i * 2, *json::parse(R"({"name":"E)" + std::to_string(i) + "\"}")});
  entries[1].entity = *json::parse(R"({"name":7})");
  std::string long_name;
  // 482 bytes in all; the cut leaves 480, which is 240 whole characters.
  for (int i = 0; i < 241; ++i) long_name += "\xc3\xa9";
  entries[2].entity = json::Object{{"name", json::Value(long_name)}};
  EntityIdIndex index{{"shared", entries}};
  auto targets = id_reference_targets(&index.find("shared")->second, 20);
  ASSERT_EQ(targets.size(), 20u);
  EXPECT_EQ(targets[0], (ReferenceTarget{"/entities/0", "E0"}));
  EXPECT_EQ(targets[1], (ReferenceTarget{"/entities/2", ""}));
  EXPECT_EQ(targets[2].name, long_name.substr(0, 480));
  EXPECT_EQ(targets[19].path, "/entities/38");
  EXPECT_TRUE(id_reference_targets(nullptr, 20).empty());
}

TEST(NodeRegion, WritesItsKeysInOrder) {
  std::string out;
  write_node_region({std::nullopt, "b1", 3, 10.5f, 2}, out);
  EXPECT_EQ(out, R"({"nodeId":"b1","page":3,"top":10.5,"bottom":2.0})");
  out.clear();
  write_node_region({std::array<float, 4>{std::numeric_limits<float>::quiet_NaN(), 1, 2, 3}, "b2", 0, 1, 0},
                    out);
  // JSON has no NaN, so null takes its place and the array still has four entries.
  EXPECT_EQ(out, R"({"frame":[null,1.0,2.0,3.0],"nodeId":"b2","page":0,"top":1.0,"bottom":0.0})");
}

TEST(Ornament, IdentifiersInksAndTints) {
  EXPECT_FALSE(ornament_file_name(""));
  // The text becomes part of a file name, so slashes and dots are refused; the function adds the
  // extension itself.
  EXPECT_FALSE(ornament_file_name("leaf/../x"));
  EXPECT_FALSE(ornament_file_name("leaf.png"));
  EXPECT_EQ(ornament_file_name("leaf_2-a"), "leaf_2-a.png");
  using Ink = std::array<std::uint8_t, 3>;
  EXPECT_EQ(ornament_ink_rgb("#abc"), ornament_ink_rgb("#aabbcc"));
  EXPECT_EQ(ornament_ink_rgb("##00ff00"), (Ink{0, 255, 0}));
  EXPECT_EQ(ornament_ink_rgb(" #0F0 "), (Ink{0, 255, 0}));
  EXPECT_EQ(ornament_ink_rgb("#12345"), (Ink{0, 0, 0}));
  EXPECT_EQ(ornament_ink_rgb("#gg0000"), (Ink{0, 0, 0}));
  RgbaPicture picture{2, 1, {10, 20, 30, 0, 200, 100, 50, 128}};
  auto tinted = tint_ornament(picture, "#ff8000");
  ASSERT_TRUE(tinted);
  // Tinting replaces red, green and blue in each pixel, transparent ones too, and keeps alpha: 0
  // and 128 come through.
  EXPECT_EQ(tinted->pixels, (std::vector<std::uint8_t>{255, 128, 0, 0, 255, 128, 0, 128}));
  EXPECT_EQ(tint_ornament(picture, std::nullopt)->pixels,
            (std::vector<std::uint8_t>{0, 0, 0, 0, 0, 0, 0, 128}));
  // 2 × 1 pixels need 8 bytes; with 7 the picture is refused.
  picture.pixels.pop_back();
  EXPECT_FALSE(tint_ornament(picture, "#fff"));
}

}  // namespace
}  // namespace sorvel::domain
