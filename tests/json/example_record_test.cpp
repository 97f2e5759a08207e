/*
 * Reads one small record from text and from a parsed value, writes it back compact and pretty, and
 * pins the wording of the error messages.
 */
#include "tests/json/example_record.hpp"

#include <gtest/gtest.h>

#include "json/record.hpp"
#include "json/text.hpp"

namespace sorvel::example {
namespace {

TEST(ExampleRecord, ReadsAndWritesEveryForm) {
  auto note = json::read_record<Note>(R"({"title":"a","tags":["x"],"alignment":"center"})");
  ASSERT_TRUE(note.ok()) << note.error();
  EXPECT_EQ(note->title, "a");
  EXPECT_FALSE(note->subtitle.has_value());
  EXPECT_EQ(note->count, 1u);
  EXPECT_EQ(note->alignment, TextAlignment::Center);
  EXPECT_EQ(json::write_compact(*note), R"({"title":"a","tags":["x"],"alignment":"center"})");
  EXPECT_EQ(json::write_pretty(*note),
            "{\n  \"title\": \"a\",\n  \"tags\": [\n    \"x\"\n  ],\n  \"alignment\": \"center\"\n}");
  json::Value v = json::to_value(*note);
  // Going through a value sorts the keys, so alignment comes first here, while the record itself
  // is written in the order of its table.
  EXPECT_EQ(json::write_compact(v), R"({"alignment":"center","tags":["x"],"title":"a"})");
  auto again = json::read_record<Note>(v);
  ASSERT_TRUE(again.ok()) << again.error();
  EXPECT_EQ(again->alignment, TextAlignment::Center);
}

TEST(ExampleRecord, Messages) {
  // Column 2 is the closing brace, where the missing title is noticed; a parsed value carries no
  // position, so its message has none.
  EXPECT_EQ(json::read_record<Note>("{}").error(), "missing field `title` at line 1 column 2");
  EXPECT_EQ(json::read_record<Note>(json::Value(json::Object{})).error(), "missing field `title`");
  // Words match by case, and column 31 is the closing quote of the refused word.
  EXPECT_EQ(
      json::read_record<Note>(R"({"title":"a","alignment":"Left"})").error(),
      "unknown variant `Left`, expected one of `left`, `center`, `right`, `justify` at line 1 column 31");
}

}  // namespace
}  // namespace sorvel::example
