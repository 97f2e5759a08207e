// A project's three files that use every record of the book and style families (rich style
// profiles, chapter designs, print settings with artwork and page objects, a World companion,
// alongside every block and book record) load and save unchanged, and every read path gives the
// same book.
#include <gtest/gtest.h>

#include <string>

#include "json/record.hpp"
#include "json/text.hpp"
#include "model/bible/companion.hpp"
#include "model/book/book.hpp"
#include "tests/style/style_test_util.hpp"

namespace sorvel::model {
namespace {

using testing::positional;
using testing::style_fixture;

TEST(CombinedFixture, BookAndStylesReadAndWriteBackByteForByte) {
  const std::string book_text = style_fixture("combined/book.json");
  auto book = deserialize_book(book_text);
  ASSERT_TRUE(book) << book.error();
  EXPECT_EQ(write_book(book.value()), book_text);

  const std::string styles_text = style_fixture("combined/styles.json");
  auto styles = parse_styles_file(styles_text);
  ASSERT_TRUE(styles) << styles.error();
  EXPECT_EQ(write_styles_file(styles.value()), styles_text);

  const std::string manifest_text = style_fixture("combined/manifest.json");
  auto manifest = parse_project_manifest(manifest_text);
  ASSERT_TRUE(manifest) << manifest.error();
  EXPECT_EQ(write_project_manifest(manifest.value()), manifest_text);

  // The two files carry the same profiles; the book's records are the style family's.
  EXPECT_EQ(book->style_profiles, styles->profiles);
  ASSERT_EQ(book->chapter_designs.size(), 3u);
  EXPECT_EQ(book->chapter_designs[0].id, "d-letters");
  EXPECT_EQ(book->export_settings.print.page_objects.size(), 3u);
  EXPECT_EQ(book->export_settings.print.artwork_layers->size(), 2u);
  EXPECT_EQ(book->style_profiles[0].chapter_heading_layout->elements.size(), 6u);
  // The World companion is a sound record a rebuild would trust.
  ASSERT_TRUE(book->metadata.world_companion.has_value());
  EXPECT_TRUE(check_companion_record(*book->metadata.world_companion));
}

TEST(CombinedFixture, EveryReadPathGivesTheSameBook) {
  const std::string text = style_fixture("combined/book.json");
  auto book = deserialize_book(text);
  ASSERT_TRUE(book) << book.error();

  // Parsed from the text (keys in byte order), and from our own value form.
  auto parsed = json::parse(text);
  ASSERT_TRUE(parsed) << parsed.error();
  auto from_parsed = deserialize_book_value(parsed.value());
  ASSERT_TRUE(from_parsed) << from_parsed.error();
  EXPECT_TRUE(from_parsed.value() == book.value());
  const json::Value value = json::to_value(book.value());
  auto from_value = deserialize_book_value(value);
  ASSERT_TRUE(from_value) << from_value.error();
  EXPECT_TRUE(from_value.value() == book.value());

  // The positional form of the book, as a value and as text.
  const json::Value array = positional<Book>(value);
  auto from_array = deserialize_book_value(array);
  ASSERT_TRUE(from_array) << from_array.error();
  EXPECT_TRUE(from_array.value() == book.value());
  auto from_array_text = deserialize_book(json::write_compact(array));
  ASSERT_TRUE(from_array_text) << from_array_text.error();
  EXPECT_TRUE(from_array_text.value() == book.value());

  // Compact text reads back to the same book.
  auto from_compact = deserialize_book(json::write_compact(book.value()));
  ASSERT_TRUE(from_compact) << from_compact.error();
  EXPECT_TRUE(from_compact.value() == book.value());
}

TEST(CombinedFixture, AFaultInAStyleRecordFailsTheWholeBook) {
  std::string text = style_fixture("combined/book.json");
  const std::string layout = R"("chapterHeadingLayout": {)";
  const auto at = text.find(layout);
  ASSERT_NE(at, std::string::npos);
  text.replace(at, layout.size(), R"("chapterHeadingLayout": [], "unused": {)");
  auto book = deserialize_book(text);
  ASSERT_FALSE(book);
  EXPECT_EQ(testing::without_position(book.error()), "chapterHeadingLayout must be an object");
}

}  // namespace
}  // namespace sorvel::model
