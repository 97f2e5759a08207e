#include "src/fonts/shaping/emoji.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "src/fonts/faces/builtin_face_data.hpp"
#include "src/fonts/faces/resources.hpp"
#include "src/fonts/shaping/emoji_names.hpp"
#include "tests/support/command_output.hpp"

namespace sorvel::fonts {
namespace {

struct Piece {
  std::string text;
  bool emoji;
  bool operator==(const Piece&) const = default;
};

std::vector<Piece> emoji_pieces(std::string_view text) {
  std::vector<Piece> out;
  for (const EmojiRun& run : split_emoji_runs(text))
    out.push_back({std::string(text.substr(run.begin, run.end - run.begin)), run.emoji.has_value()});
  return out;
}

class Emoji : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(pinned_emoji_font().face); }
};

TEST_F(Emoji, RunsCutAtEachEmojiCluster) {
  const std::string grin = "\U0001F600";
  const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";
  const std::string flag = "\U0001F1EB\U0001F1F7";
  EXPECT_EQ(emoji_pieces("a" + grin + "b"), (std::vector<Piece>{{"a", false}, {grin, true}, {"b", false}}));
  EXPECT_EQ(emoji_pieces(grin + grin), (std::vector<Piece>{{grin, true}, {grin, true}}));
  EXPECT_EQ(emoji_pieces("plain words"), (std::vector<Piece>{{"plain words", false}}));
  EXPECT_EQ(emoji_pieces("é" + family), (std::vector<Piece>{{"é", false}, {family, true}}));
  EXPECT_EQ(emoji_pieces(flag), (std::vector<Piece>{{flag, true}}));
  EXPECT_TRUE(emoji_pieces("").empty());
}

TEST_F(Emoji, LookupNeedsAKnownSequenceWithABitmapGlyph) {
  auto grin = emoji_glyph_for_cluster("\U0001F600");
  ASSERT_TRUE(grin);
  EXPECT_GT(grin->glyph, 0);
  ASSERT_GE(grin->png->size(), 8u);
  EXPECT_EQ(grin->png->substr(1, 3), "PNG");
  EXPECT_EQ(emoji_sequence_name("\U0001F600"), "grinning face");
  // Two regional indicators that name no flag are not in the table.
  EXPECT_FALSE(emoji_glyph_for_cluster("\U0001F1FF\U0001F1FF"));
  // Digits and the number sign alone are text; the keycap sequence is an emoji.
  EXPECT_FALSE(emoji_glyph_for_cluster("1"));
  EXPECT_FALSE(emoji_glyph_for_cluster("#"));
  EXPECT_TRUE(emoji_glyph_for_cluster("#\uFE0F\u20E3"));
}

// One glyph with a bitmap is an emoji; a glyph id beyond 16 bits is no glyph of the font and its
// answer is not kept, so a later lookup shapes the cluster again.
TEST_F(Emoji, OnlyAnAnswerWithinSixteenBitsIsKept) {
  auto grin = emoji_glyph_for_cluster("\U0001F600");
  ASSERT_TRUE(grin);
  const ShapedEmoji one = emoji_from_shaped_glyphs({grin->glyph});
  ASSERT_TRUE(one.glyph);
  EXPECT_TRUE(one.cacheable);
  EXPECT_EQ(*one.glyph->png, *grin->png);
  const struct {
    std::vector<std::uint32_t> glyphs;
    bool cacheable;
  } none[] = {
      {{grin->glyph, grin->glyph}, true},
      {{0}, true},
      {{}, true},
      {{0x10000u + grin->glyph}, false},
  };
  for (const auto& c : none) {
    const ShapedEmoji shaped = emoji_from_shaped_glyphs(c.glyphs);
    EXPECT_FALSE(shaped.glyph) << c.glyphs.size();
    EXPECT_EQ(shaped.cacheable, c.cacheable) << c.glyphs.size();
  }
}

TEST_F(Emoji, SpacingUnitsCountClusters) {
  EXPECT_EQ(count_spacing_units("words"), 5u);
  EXPECT_EQ(count_spacing_units("\U0001F600"), 1u);
  EXPECT_EQ(count_spacing_units("কি"), 1u);
  EXPECT_EQ(count_spacing_units("e\u0301"), 2u);
  EXPECT_EQ(count_spacing_units("café ναός"), 9u);  // the quick path for text without emoji
  EXPECT_EQ(count_spacing_units(""), 0u);
}

TEST(EmojiNameTable, LinesTabsAndTheLastNameWin) {
  const std::string list =
      "\xe2\x9d\xa4\xef\xb8\x8f\tred heart\r\n"
      "\xf0\x9f\x98\x80\tgrinning face\r\n"
      "no tab here\r\n"
      "\tempty key\r\n"
      "x\tname\twith tab\r\n"
      "\xf0\x9f\x98\x80\tsecond name\r\n"
      "last\tline";
  const auto table = build_emoji_name_table(list);
  EXPECT_EQ(table.size(), 5u);
  EXPECT_EQ(table.at("\xe2\x9d\xa4\xef\xb8\x8f"), "red heart");
  EXPECT_EQ(table.at("\xf0\x9f\x98\x80"), "second name");
  EXPECT_EQ(table.at(""), "empty key");
  EXPECT_EQ(table.at("x"), "name\twith tab");
  EXPECT_EQ(table.at("last"), "line");
  // Keys and names point into the text: nothing is copied.
  const std::string_view name = table.at("last");
  EXPECT_GE(name.data(), list.data());
  EXPECT_LT(name.data(), list.data() + list.size());
}

// The emoji lookup asks the one table built from the embedded list: a character that needs
// variation selector 16 is no emoji by itself, and no component stands alone.
TEST(EmojiNameTable, TheEmbeddedListIsTheLookupsTable) {
  std::size_t lines = 0;
  for (std::size_t at = 0; (at = embedded_emoji_list.find("\r\n", at)) != std::string_view::npos; at += 2)
    ++lines;
  EXPECT_GT(lines, 4000u);
  EXPECT_TRUE(embedded_emoji_list.ends_with("\tflag: Wales\r\n"));
  EXPECT_TRUE(embedded_emoji_list.starts_with("\xf0\x9f\x98\x80\tgrinning face\r\n"));
  const auto& table = emoji_name_table();
  EXPECT_EQ(table.size(), lines);  // no emoji twice
  EXPECT_EQ(&table, &emoji_name_table());
  EXPECT_EQ(emoji_sequence_name("\xe2\x9d\xa4\xef\xb8\x8f"), "red heart");
  EXPECT_FALSE(emoji_sequence_name("\xe2\x9d\xa4"));
  EXPECT_FALSE(emoji_sequence_name("\xc2\xa9"));  // the copyright sign alone is text
  EXPECT_EQ(emoji_sequence_name("#\xef\xb8\x8f\xe2\x83\xa3"), "keycap: #");
  EXPECT_EQ(emoji_sequence_name("#\xe2\x83\xa3"), "keycap: #");  // without variation selector 16
  EXPECT_FALSE(emoji_sequence_name("\xf0\x9f\x8f\xbb"));        // a skin tone by itself
}

// The quick paths skip the cluster walk for text below U+2000 without "©" and "®", and for text
// without a character that some sequence needs: every sequence of the emoji list, alone or in
// prose, passes both.
TEST(EmojiList, EverySequenceHoldsACharacterTheQuickPathLooksFor) {
  std::string_view table = embedded_emoji_list;
  std::size_t sequences = 0;
  while (!table.empty()) {
    const auto end = table.find('\n');
    const std::string_view line = table.substr(0, end);
    table = end == std::string_view::npos ? std::string_view() : table.substr(end + 1);
    const auto tab = line.find('\t');
    if (tab == std::string_view::npos) continue;
    ++sequences;
    EXPECT_FALSE(has_no_emoji_character(line.substr(0, tab))) << line;
    EXPECT_TRUE(may_hold_listed_emoji("\u201cSo\u2014" + std::string(line.substr(0, tab)) + "\u201d"))
        << line;
  }
  EXPECT_GT(sequences, 3000u);
  EXPECT_FALSE(may_hold_listed_emoji(
      "\u201cMy dear Mr. Bennet,\u201d said his lady\u2014\u2018at last\u2019\u2026 1813 #2"));
  EXPECT_FALSE(may_hold_listed_emoji("na\u00efve caf\u00e9, \u03a9\u03bc\u03ad\u03b3\u03b1"));
  EXPECT_TRUE(may_hold_listed_emoji("\u00A9 2026"));
  EXPECT_TRUE(has_no_emoji_character("naïve café, Ωμέγα, Привет, שלום, مرحبا"));
  EXPECT_FALSE(has_no_emoji_character("\u00A9 2026"));
  EXPECT_FALSE(has_no_emoji_character("a\u2014b"));
}

// The emoji font is the pinned version carried in the program's own data, never a file of the
// host or of the resource folder.
TEST(PinnedEmojiFont, IsThePinnedVersionCarriedInTheProgram) {
  const auto faces = builtin_face_data();
  const auto carried = std::find_if(faces.begin(), faces.end(), [](const BuiltinFaceData& face) {
    return face.stem == kPinnedEmojiFontStem;
  });
  ASSERT_NE(carried, faces.end());
  const auto copy =
      std::filesystem::temp_directory_path() / ("sorvel-pinned-emoji-" + std::to_string(::getpid()));
  std::ofstream(copy, std::ios::binary) << carried->bytes();
  const std::string sum = test_support::run("sha256sum '" + copy.string() + "'");
  std::filesystem::remove(copy);
  EXPECT_EQ(sum.substr(0, std::min<std::size_t>(sum.size(), 64)),
            "e5899ed38b8ed83e08bd3ac5de09791e9d19d288333a796de1d35ad17396f1ec");
  EXPECT_TRUE(pinned_emoji_font().face);
}

// A copy that does not parse is a defect of the build: the program says so and ends.
TEST(PinnedEmojiFont, ACopyThatDoesNotParseIsReportedAndEndsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  std::ifstream text_font_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
  const std::string text_font((std::istreambuf_iterator<char>(text_font_file)),
                              std::istreambuf_iterator<char>());
  ASSERT_FALSE(text_font.empty());
  const std::string zeros(kPinnedEmojiFontBytes, '\0');
  // The message is the line "Pinned emoji font" and nothing after it.
  EXPECT_DEATH(load_pinned_emoji_font(""), "Pinned emoji font\n$");
  // Only a copy that does not parse is a broken build: any font that parses is taken as it is.
  EXPECT_NE(load_pinned_emoji_font(text_font).face, nullptr);
  EXPECT_DEATH(load_pinned_emoji_font(zeros), "Pinned emoji font\n$");
}

}  // namespace
}  // namespace sorvel::fonts
