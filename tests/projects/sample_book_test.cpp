// The sample book carried in the program: it reads as a book, shows every kind of block, its
// style profile is the active one, and its two pictures are PNGs of the sizes the book records.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>

#include "json/record.hpp"
#include "model/book/book.hpp"
#include "model/style/style_profile.hpp"
#include "src/commands/projects/project.hpp"

namespace sorvel::commands {
namespace {

void collect_kinds(const std::vector<model::Section>& sections, std::set<std::size_t>& kinds) {
  for (const auto& section : sections) {
    std::visit(
        [&](const auto& s) {
          if constexpr (requires { s.nodes; }) {
            for (const auto& node : s.nodes) kinds.insert(node.index());
          }
          if constexpr (requires { s.sections; }) collect_kinds(s.sections, kinds);
        },
        static_cast<const model::Section::variant&>(section));
  }
}

std::pair<std::uint32_t, std::uint32_t> png_size(std::string_view png) {
  auto be32 = [&](std::size_t at) {
    return std::uint32_t(std::uint8_t(png[at])) << 24 | std::uint32_t(std::uint8_t(png[at + 1])) << 16 |
           std::uint32_t(std::uint8_t(png[at + 2])) << 8 | std::uint8_t(png[at + 3]);
  };
  if (png.size() < 24 || png.substr(1, 3) != "PNG" || png.substr(12, 4) != "IHDR") return {0, 0};
  return {be32(16), be32(20)};
}

TEST(SampleBook, ReadsAndShowsEveryKindOfBlock) {
  // Every line of the carried text ends in carriage return and line feed.
  const std::string_view text = sample_book_text();
  for (std::size_t at = text.find('\n'); at != std::string_view::npos; at = text.find('\n', at + 1)) {
    ASSERT_TRUE(at > 0 && text[at - 1] == '\r') << "a bare line feed at byte " << at;
  }
  auto book = model::deserialize_book(text);
  ASSERT_TRUE(book.ok()) << book.error();
  EXPECT_EQ(book->metadata.title, "The Specimen Book");
  EXPECT_EQ(book->sections.size(), 13u);
  std::set<std::size_t> kinds;
  collect_kinds(book->sections, kinds);
  EXPECT_EQ(kinds.size(), std::variant_size_v<model::ContentNodeVariant>);

  bool music = false;
  // Playlist and listening cue of revision 1: the project is created with version "2".
  for (const auto& section : book->sections) {
    if (const auto* front = std::get_if<model::FrontMatterBlock>(&section)) {
      for (const auto& node : front->nodes)
        music = music || std::holds_alternative<model::PlaylistBlock>(node);
    }
  }
  EXPECT_TRUE(music);

  ASSERT_EQ(book->style_profiles.size(), 1u);
  const model::StyleProfile& profile = book->style_profiles[0];
  EXPECT_EQ(profile.id, book->active_style_profile_id);
  EXPECT_EQ(profile.scene_break_glyph, "* * *");
  EXPECT_EQ(profile.typography.body_font_family, "Georgia");
}

TEST(SampleBook, PicturesMatchTheirRecords) {
  auto book = model::deserialize_book(sample_book_text());
  ASSERT_TRUE(book.ok());
  ASSERT_EQ(book->assets.size(), 2u);
  const std::pair<std::string_view, std::string_view> pictures[] = {
      {"specimen-swatch.png", sample_swatch_png()}, {"specimen-map.png", sample_map_png()}};
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(book->assets[i].filename, pictures[i].first);
    const auto [width, height] = png_size(pictures[i].second);
    EXPECT_EQ(width, book->assets[i].width_px);
    EXPECT_EQ(height, book->assets[i].height_px);
  }
}

}  // namespace
}  // namespace sorvel::commands
