#include <gtest/gtest.h>

#include "src/fonts/shaping/coverage_runs.hpp"
#include "src/fonts/shaping/graphemes.hpp"
#include "tests/fonts/font_fixtures.hpp"

namespace sorvel::fonts {
namespace {

using test::load_face;

std::vector<std::pair<std::string, std::size_t>> pieces(std::string_view text,
                                                        const std::vector<const LoadedFace*>& faces) {
  std::vector<std::pair<std::string, std::size_t>> out;
  for (const CoverageRun& run : split_runs_by_coverage(text, faces))
    out.emplace_back(std::string(text.substr(run.begin, run.end - run.begin)), run.face_index);
  return out;
}

// The same cut by the member that sets text: the primary face and its fallbacks.
std::vector<std::pair<std::string, std::size_t>> set_pieces(std::string_view text, const FacePtr& primary,
                                                            const std::vector<FacePtr>& fallbacks) {
  std::vector<std::pair<std::string, std::size_t>> out;
  for (const CoverageRun& run : split_runs_by_coverage(text, *primary, fallbacks))
    out.emplace_back(std::string(text.substr(run.begin, run.end - run.begin)), run.face_index);
  return out;
}

using Pieces = std::vector<std::pair<std::string, std::size_t>>;

TEST(Graphemes, ClustersKeepMarksJoinersAndFlagsTogether) {
  auto texts = [](std::string_view text) {
    std::vector<std::string> out;
    for (auto c : grapheme_clusters(text)) out.emplace_back(text.substr(c.begin, c.end - c.begin));
    return out;
  };
  EXPECT_EQ(texts("e\u0301a"), (std::vector<std::string>{"e\u0301", "a"}));
  EXPECT_EQ(texts("\U0001F469\u200D\U0001F467!"),
            (std::vector<std::string>{"\U0001F469\u200D\U0001F467", "!"}));
  EXPECT_EQ(texts("\U0001F1EB\U0001F1F7"), (std::vector<std::string>{"\U0001F1EB\U0001F1F7"}));
  EXPECT_EQ(texts("ab\r\n"), (std::vector<std::string>{"a", "b", "\r\n"}));
  EXPECT_EQ(texts("কি"), (std::vector<std::string>{"কি"}));
  EXPECT_TRUE(texts("").empty());
}

TEST(CoverageRuns, EachClusterTakesTheFirstFaceThatShowsIt) {
  FacePtr arabic = load_face(test::kNotoNaskhArabic);     // no Greek
  FacePtr devanagari = load_face(test::kNotoDevanagari);  // no Greek
  FacePtr dejavu = load_face(test::kDejaVuSans);          // Greek
  std::vector<const LoadedFace*> faces = {arabic.get(), devanagari.get(), dejavu.get()};
  EXPECT_EQ(pieces("αβ γ", faces), (Pieces{{"αβ", 2}, {" ", 0}, {"γ", 2}}));
  EXPECT_EQ(pieces("   ", faces), (Pieces{{"   ", 0}}));
  EXPECT_EQ(pieces("", faces), Pieces{});
  EXPECT_EQ(pieces("نص", faces), (Pieces{{"نص", 0}}));
  // Nothing shows this cluster (a private-use character): the primary face keeps it.
  EXPECT_EQ(pieces("\uE000", faces), (Pieces{{"\uE000", 0}}));
  for (std::string_view text : {"αβ γ", "   ", "", "نص", "\uE000", "a ب γ क"})
    EXPECT_EQ(set_pieces(text, arabic, {devanagari, dejavu}), pieces(text, faces)) << text;
  // A face that could not be parsed covers nothing.
  std::vector<const LoadedFace*> broken = {nullptr, dejavu.get()};
  EXPECT_EQ(pieces("ab", broken), (Pieces{{"ab", 1}}));
}

TEST(CoverageRuns, ALetterAndItsMarkStayInOneFace) {
  // Devanagari lacks the Latin letter with U+0331; DejaVu has both, so the cluster moves whole.
  FacePtr devanagari = load_face(test::kNotoDevanagari);
  FacePtr dejavu = load_face(test::kDejaVuSans);
  std::vector<const LoadedFace*> faces = {devanagari.get(), dejavu.get()};
  ASSERT_FALSE(devanagari->covers(U'\u0331'));
  ASSERT_TRUE(dejavu->covers(U'\u0331'));
  auto out = pieces("b\u0331", faces);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].second, 1u);
}

// The remembered answers are each character's own, also for characters that share a place in
// the face's memory (the same low byte) and are asked in turn.
TEST(CoverageRuns, RememberedCoverageAnswersAreThoseOfTheCharacterMap) {
  FacePtr devanagari = load_face(test::kNotoDevanagari);
  std::vector<char32_t> asked;
  for (char32_t high : {0x0000u, 0x0900u, 0x0400u, 0xE000u, 0x1F600u})
    for (char32_t low = 0; low < 0x100; low += 3) asked.push_back(high + low);
  for (int round = 0; round < 2; ++round)
    for (char32_t c : asked)
      EXPECT_EQ(face_covers_char(*devanagari, c), devanagari->covers(c)) << static_cast<unsigned>(c);
  EXPECT_TRUE(face_covers_char(*devanagari, U'\u0905'));
  EXPECT_FALSE(face_covers_char(*devanagari, U'\uE005'));
  EXPECT_TRUE(face_covers_char(*devanagari, U'\u0905'));
}

TEST(CoverageRuns, IgnorableCharacters) {
  for (char32_t c : {U' ', U'\t', U'\u00AD', U'\u200D', U'\u200B', U'\uFE0F', U'\uFEFF', U'\u2028',
                     U'\U000E0100', U'\u0085', U'\u034F', U'\u2060'})
    EXPECT_TRUE(is_coverage_ignorable(c)) << static_cast<unsigned>(c);
  for (char32_t c : {U'a', U'\u00A9', U'\u2010', U'\uFE10'}) EXPECT_FALSE(is_coverage_ignorable(c));
}

}  // namespace
}  // namespace sorvel::fonts
