// A `styles.json` with several rich profiles reads and writes back byte for byte, and every read
// path (text, parsed value, positional) gives the same profiles.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "json/record.hpp"
#include "json/text.hpp"
#include "model/book/book.hpp"
#include "model/style/export_settings.hpp"
#include "model/style/style_profile.hpp"
#include "tests/style/style_test_util.hpp"

namespace sorvel::model {

namespace {

using testing::positional;
using testing::style_fixture;

// Compares the pretty-printed text with the raw file, so the fixture must be stored exactly as
// write_pretty lays it out: key order, indentation, number spelling and file ending all count.
TEST(StylesFixture, ReadsAndWritesBackByteForByte) {
  const std::string text = style_fixture("styles.json");
  auto file = json::read_text<StylesFile>(text);
  ASSERT_TRUE(file) << file.error();
  // An ASSERT rather than an EXPECT, because profiles 0 to 2 are indexed below and a shorter list
  // would be read past its end.
  ASSERT_EQ(file->profiles.size(), 3u);
  EXPECT_EQ(json::write_pretty(file.value()), text);

  // Some of what the fixture holds, so a silently dropped key would show.
  const StyleProfile& classic = file->profiles[0];
  EXPECT_EQ(classic.story_blocks->by_kind->begin()->first, "diary");
  EXPECT_EQ(classic.custom_fonts->size(), 2u);
  EXPECT_EQ(classic.chapter_heading_layout->elements.at("title").align, "left");
  EXPECT_EQ(classic.drop_cap->gap_pt, -1.5f);
  // 1.1 has no exact binary form, so the literal needs its f: the double 1.1 differs from the
  // nearest float. The -1.5 above is exact in both.
  EXPECT_EQ(classic.ebook_typography->base_font_size_pt, 1.1f);
  // A list that is present but empty must stay distinct from an absent one, or the key would be
  // lost or invented on writing.
  EXPECT_TRUE(file->profiles[1].custom_fonts && file->profiles[1].custom_fonts->empty());
  EXPECT_EQ(file->profiles[2].scene_break_glyph, "\u2042");
}

// Turns each profile into a parsed value once, then reads it back four ways: from the value, from
// the value's text, from the positional array and from that array's text. Every result is compared
// with the profile first read from the fixture, and a failed ASSERT ends the whole test, leaving
// later profiles untried.
TEST(StylesFixture, EveryReadPathGivesTheSameProfiles) {
  auto file = json::read_text<StylesFile>(style_fixture("styles.json"));
  ASSERT_TRUE(file) << file.error();
  for (const StyleProfile& p : file->profiles) {
    SCOPED_TRACE(p.id);
    const json::Value value = json::to_value(p);
    auto from_value = json::read_value<StyleProfile>(value);
    ASSERT_TRUE(from_value) << from_value.error();
    EXPECT_EQ(from_value.value(), p);
    // The value's text (numbers widened to 64 bits) still reads back to the same profile.
    auto from_value_text = json::read_text<StyleProfile>(json::write_compact(value));
    ASSERT_TRUE(from_value_text) << from_value_text.error();
    EXPECT_EQ(from_value_text.value(), p);
    // A key the value lacks still takes its place as a default json::Value, so later fields keep
    // their index: with the second of three keys absent, the array is first, default, third.
    const json::Value array = positional<StyleProfile>(value);
    auto from_array_value = json::read_value<StyleProfile>(array);
    ASSERT_TRUE(from_array_value) << from_array_value.error();
    EXPECT_EQ(from_array_value.value(), p);
    auto from_array_text = json::read_text<StyleProfile>(json::write_compact(array));
    ASSERT_TRUE(from_array_text) << from_array_text.error();
    EXPECT_EQ(from_array_text.value(), p);
  }
}

TEST(StylesFixture, ExportSettingsReadAndWriteBackByteForByte) {
  const std::string text = style_fixture("export_settings.json");
  auto s = json::read_text<ExportSettings>(text);
  ASSERT_TRUE(s) << s.error();
  EXPECT_EQ(json::write_pretty(s.value()), text);
  EXPECT_EQ(s->print.artwork_layers->size(), 2u);
  auto from_value = json::read_value<ExportSettings>(json::to_value(s.value()));
  ASSERT_TRUE(from_value) << from_value.error();
  EXPECT_EQ(from_value.value(), s.value());
  // Only the outer record becomes an array; a nested record goes in just as to_value wrote it, so
  // this also reads keyed records inside a positional one.
  auto from_array = json::read_value<ExportSettings>(positional<ExportSettings>(json::to_value(s.value())));
  ASSERT_TRUE(from_array) << from_array.error();
  EXPECT_EQ(from_array.value(), s.value());
}

// The root here is a bare array of records, so the vector itself is read and written. There is no
// positional pass, since positional() works from the key table of a single record.
TEST(StylesFixture, ChapterDesignsReadAndWriteBackByteForByte) {
  const std::string text = style_fixture("chapter_designs.json");
  auto designs = json::read_text<std::vector<ChapterDesign>>(text);
  ASSERT_TRUE(designs) << designs.error();
  ASSERT_EQ(designs->size(), 3u);
  EXPECT_EQ(json::write_pretty(designs.value()), text);
  // One design leaves the style override out and the next sets it to a number, so both the unset
  // and the set state go through the round trip.
  EXPECT_FALSE(designs.value()[1].overrides.style);
  EXPECT_EQ(designs.value()[2].overrides.style->as_uint(), 7u);
  auto from_value = json::read_value<std::vector<ChapterDesign>>(json::to_value(designs.value()));
  ASSERT_TRUE(from_value) << from_value.error();
  EXPECT_EQ(from_value.value(), designs.value());
}

}  // namespace
}  // namespace sorvel::model
