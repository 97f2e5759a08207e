// The EPUB font subsetter held against HarfBuzz's own: our pruned faces keep every glyph that
// hb-subset and hb-ot-shape-closure keep for the same text, shape that text to the same glyphs
// and positions as the full face (hb-shape), and pass ots-sanitize and fontTools' ttx.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "src/export/fonts/epub_font_subset.hpp"
#include "src/export/fonts/glyf_table.hpp"
#include "src/export/fonts/sfnt_bytes.hpp"
#include "src/fonts/faces/resources.hpp"
#include "tests/support/command_output.hpp"
#include "tests/support/files.hpp"

namespace sorvel::exporting {
namespace {
namespace fs = std::filesystem;
using test_support::run;

constexpr const char* kText =
    "The office’s first affluent fjord — “Æsop’s” café, naïve Zoë; 1,234.56 % ½ … fi ffl\n"
    "Quick brown foxes jump over the lazy dog: ÅÉÎÕÜ çñ ß œ 0123456789 ‹›«» #&@! (fin)\n";

void write_file(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

// Each glyph's outline length, from the face's own loca.
std::vector<std::uint32_t> outline_lengths(std::string_view font) {
  const sfnt::Bytes file(font);
  std::string_view head, maxp, loca, glyf;
  for (unsigned i = 0; i < *file.u16(4); ++i) {
    const std::uint32_t tag = *file.u32(12 + 16 * i);
    const std::string_view bytes = font.substr(*file.u32(20 + 16 * i), *file.u32(24 + 16 * i));
    if (tag == sfnt::tag("head")) head = bytes;
    if (tag == sfnt::tag("maxp")) maxp = bytes;
    if (tag == sfnt::tag("loca")) loca = bytes;
    if (tag == sfnt::tag("glyf")) glyf = bytes;
  }
  const std::uint16_t count = *sfnt::Bytes(maxp).u16(4);
  auto offsets = read_loca(loca, *sfnt::Bytes(head).u16(50) == 1, count, glyf.size());
  std::vector<std::uint32_t> lengths;
  if (!offsets.value) return lengths;
  for (std::size_t g = 0; g + 1 < offsets.value->size(); ++g)
    lengths.push_back((*offsets.value)[g + 1] - (*offsets.value)[g]);
  return lengths;
}

class FontSubsetOracle : public testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("sorvel-font-subset-" + GetParam() + "-" + std::to_string(::getpid()));
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }
  fs::path folder_;
};

TEST_P(FontSubsetOracle, AgreesWithHarfBuzz) {
  const std::string family = GetParam();
  const std::string full = *fonts::builtin_face_bytes(family, fonts::FaceStyle::Regular);
  CharacterSet characters;
  collect_text_characters(kText, characters);
  const FontSubsetOutcome outcome = subset_epub_font(full, characters);
  ASSERT_FALSE(outcome.error) << outcome.error->debug_text();
  const fs::path full_path = folder_ / "full.ttf", ours = folder_ / "ours.ttf", theirs = folder_ / "theirs.ttf",
                 text = folder_ / "text.txt";
  write_file(full_path, full);
  write_file(ours, outcome.bytes());
  write_file(text, kText);

  EXPECT_EQ(run("ots-sanitize " + quoted(ours) + " " + quoted(folder_ / "ots.ttf") + " >/dev/null; echo $?"), "0\n");
  EXPECT_EQ(run("/usr/bin/python3 -m fontTools.ttx -q -o " + quoted(folder_ / "ours.ttx") + " " + quoted(ours) +
                " >/dev/null; echo $?"),
            "0\n");

  // Every glyph hb-subset keeps (numbers retained) still has its outline in ours.
  ASSERT_EQ(run("hb-subset --retain-gids --text-file=" + quoted(text) + " --output-file=" + quoted(theirs) + " " +
                quoted(full_path) + "; echo $?"),
            "0\n");
  const std::vector<std::uint32_t> kept_by_us = outline_lengths(outcome.bytes());
  const std::vector<std::uint32_t> kept_by_them = outline_lengths(test_support::slurp(theirs));
  ASSERT_FALSE(kept_by_them.empty());
  std::size_t theirs_count = 0, ours_count = 0;
  for (std::size_t g = 0; g < kept_by_them.size(); ++g) {
    if (kept_by_them[g] == 0) continue;
    ++theirs_count;
    EXPECT_NE(kept_by_us.at(g), 0u) << "glyph " << g << " kept by hb-subset, dropped by us";
  }
  for (std::uint32_t length : kept_by_us) ours_count += length != 0;
  EXPECT_GE(ours_count, theirs_count);

  // Our closure contains the shaper's closure of the text.
  // (The tool runs each line of a file apart and prints their closures without a separator.)
  std::string one_line = kText;
  std::replace(one_line.begin(), one_line.end(), '\n', ' ');
  write_file(folder_ / "line.txt", one_line);
  std::istringstream closure(
      run("hb-ot-shape-closure --no-glyph-names --text-file=" + quoted(folder_ / "line.txt") + " " + quoted(full_path)));
  const std::vector<std::uint32_t> full_lengths = outline_lengths(full);
  std::size_t closed = 0;
  for (unsigned glyph; closure >> glyph; ++closed) {
    if (full_lengths.at(glyph) == 0) continue;
    EXPECT_NE(kept_by_us.at(glyph), 0u) << "glyph " << glyph << " of the closure";
  }
  EXPECT_GT(closed, 40u);

  // The text shapes to the same glyphs and positions in both faces.
  const std::string shaped_full = run("hb-shape --text-file=" + quoted(text) + " " + quoted(full_path));
  EXPECT_FALSE(shaped_full.empty());
  EXPECT_EQ(run("hb-shape --text-file=" + quoted(text) + " " + quoted(ours)), shaped_full);
}

INSTANTIATE_TEST_SUITE_P(BuiltInFaces, FontSubsetOracle, testing::Values("Gelasio", "Caveat", "Inter", "Work Sans"),
                         [](const auto& info) {
                           std::string name = info.param;
                           std::erase(name, ' ');
                           return name;
                         });

}  // namespace
}  // namespace sorvel::exporting
