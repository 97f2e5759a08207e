// Small records other readers lean on: a book's writing-companion preferences (from text, as the
// book reader meets them) and a studio map's custom items and floor details (objects only).
#include <gtest/gtest.h>

#include "json/text.hpp"
#include "model/book/book.hpp"
#include "model/book/book_readers.hpp"

namespace sorvel::model {
namespace {

// Fields that suffice for a record to read, kept without the surrounding braces so a case can
// splice another field in front of them or behind them. Because of the splice, "sound" appended
// after this text becomes a repeated key, and a key put in front needs its own trailing comma.
const std::string kSmallest =
    R"("enabled":true,"words":["a"],"allowed":3,"mode":"m","scarf":"s","sound":false)";

// The message without the position the text reader adds.
std::string message_of(std::string_view text) {
  // Success collapses to the word "read", so one table can hold accepted and refused texts alike.
  // An error with no " at line " in it comes back whole, since find then gives npos and substr
  // takes everything.
  auto read = read_writing_companion_preferences_json(text);
  if (read) return "read";
  const std::string& error = read.error();
  return error.substr(0, error.find(" at line "));
}

TEST(WritingCompanion, ReadsAndRefusesAsTheBookReaderDoes) {
  // A null, even after leading whitespace, is a successful read holding no record, which is
  // distinct from an error. The result therefore has two layers: read or refused, then present or
  // absent.
  EXPECT_EQ(*read_writing_companion_preferences_json(" null"), std::nullopt);
  auto smallest = read_writing_companion_preferences_json("{" + kSmallest + "}");
  ASSERT_TRUE(smallest) << smallest.error();
  ASSERT_TRUE(smallest->has_value());
  // Fields left out of the text take defaults: goose for the character, no cat colour, no pickups.
  EXPECT_EQ((*smallest)->character, CompanionCharacter::goose);
  EXPECT_EQ((*smallest)->cat_colour, std::nullopt);
  EXPECT_TRUE((*smallest)->pickups.empty());
  // The record may also come as an array, filled by position: character first, enabled at index 6,
  // allowed at 8, pickups last at 12. Trailing optional places may be absent, so three elements
  // are reported as length 6, the index of the first place that cannot be defaulted, not as 3.
  // Eight elements stop at allowed, twelve read without pickups, and a fourteenth is trailing
  // characters.
  const std::pair<std::string, std::string> cases[] = {
      {"{}", "missing field `enabled`"},
      {R"({"character":"fox",)" + kSmallest + "}",
       "unknown variant `fox`, expected one of `goose`, `dragon`, `unicorn`, `bookworm`, `penguin`, `cat`"},
      {R"({"character":"Cat",)" + kSmallest + "}",
       "unknown variant `Cat`, expected one of `goose`, `dragon`, `unicorn`, `bookworm`, `penguin`, `cat`"},
      {R"({"catColour":null,)" + kSmallest + "}", "read"},
      {R"({"character":{"cat":null},)" + kSmallest + "}", "read"},
      {R"({"pickups":null,)" + kSmallest + "}", "invalid type: null, expected a sequence"},
      {R"({"enabled":true,"words":[],"allowed":-1,"mode":"m","scarf":"s","sound":false})",
       "invalid value: integer `-1`, expected u32"},
      {R"({"enabled":true,"words":[],"allowed":2.5,"mode":"m","scarf":"s","sound":false})",
       "invalid type: floating point `2.5`, expected u32"},
      {"{" + kSmallest + R"(,"sound":true})", "duplicate field `sound`"},
      {R"({"note":{"any":[1,2]},)" + kSmallest + "}", "read"},
      {R"(["goose",null,null,null,null,null,true,[],1,"m","s",false])", "read"},
      {R"(["goose",null,null])",
       "invalid length 6, expected struct WritingCompanionPreferences with 13 elements"},
      {R"(["goose",null,null,null,null,null,true,[]])",
       "invalid length 8, expected struct WritingCompanionPreferences with 13 elements"},
      {R"(["goose",null,null,null,null,null,true,[],1,"m","s",false,[],0])", "trailing characters"},
      {"7", "invalid type: integer `7`, expected struct WritingCompanionPreferences"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(message_of(text), expected) << text;
}

// From a parsed value: an object by the named reader, the book's `writingCompanion` through it,
// with the same answers as the text road.
TEST(WritingCompanion, ReadsFromAParsedValueAsFromText) {
  auto smallest = read_writing_companion_preferences_from_value(json::parse("{" + kSmallest + "}").value());
  ASSERT_TRUE(smallest) << smallest.error();
  // The text reader's result is unwrapped twice, first the read and then the optional, while the
  // value reader gives the record directly.
  EXPECT_EQ(smallest.value(), **read_writing_companion_preferences_json("{" + kSmallest + "}"));
  // 4294967296 is one above the largest u32, 4294967295, and 3.0 is refused although it is whole.
  // In the case with two faults, words stands before allowed in the text, yet allowed is reported
  // because it sorts first.
  const std::pair<std::string, std::string> cases[] = {
      {"{}", "missing field `enabled`"},
      {R"({"character":null,)" + kSmallest + "}", "invalid type: null, expected string or map"},
      {R"({"dragonColour":5,)" + kSmallest + "}", "invalid type: integer `5`, expected a string"},
      {R"({"enabled":true,"words":[],"allowed":4294967296,"mode":"m","scarf":"s","sound":false})",
       "invalid value: integer `4294967296`, expected u32"},
      {R"({"enabled":true,"words":[],"allowed":3.0,"mode":"m","scarf":"s","sound":false})",
       "invalid type: floating point `3.0`, expected u32"},
      // The faulty key first in byte order is reported before a missing one.
      {R"({"enabled":true,"words":5,"allowed":-1,"mode":"m","scarf":"s","sound":false})",
       "invalid value: integer `-1`, expected u32"},
      {R"({"words":5,"allowed":1,"mode":"m","scarf":"s","sound":false})",
       "invalid type: integer `5`, expected a sequence"},
  };
  for (const auto& [text, expected] : cases) {
    auto read = read_writing_companion_preferences_from_value(json::parse(text).value());
    // Every case here expects a refusal, so an unexpected success shows up as "read" against the
    // message. Errors are compared whole, as these carry no position to cut off.
    EXPECT_EQ(read ? "read" : read.error(), expected) << text;
  }

  // Builds a small book around the given text, which must be a complete JSON value because it is
  // pasted in as the last field.
  auto book_with = [](const std::string& companion) {
    auto book = json::parse(R"({"id":"b","metadata":{"title":"T","authorName":"","language":"en"},"sections":[],)"
                            R"("activeStyleProfileId":"",)"
                            R"("styleProfiles":[],"exportSettings":{"epub":{"includeTableOfContents":true},)"
                            R"("print":{"pageSettings":[6,9,1,1,1,1],"includePageNumbers":true,)"
                            R"("pageNumberPosition":"bottom_center","includeRunningHeaders":false}},)"
                            R"("assets":[],"createdAt":"","updatedAt":"","writingCompanion":)" +
                            companion + "}");
    return deserialize_book_value(book.value());
  };
  auto none = book_with("null");
  ASSERT_TRUE(none) << none.error();
  // A null companion leaves the book readable, with the field empty.
  EXPECT_EQ(none->writing_companion, std::nullopt);
  EXPECT_EQ(book_with("{" + kSmallest + "}").value().writing_companion, smallest.value());
  // Twelve elements with the same words and allowance as the object form, pickups left off, must
  // give an equal record.
  EXPECT_EQ(book_with(R"(["goose",null,null,null,null,null,true,["a"],3,"m","s",false])").value().writing_companion,
            smallest.value());
  // A refused companion refuses the whole book, and its message arrives with nothing added about
  // where in the book it arose.
  EXPECT_EQ(book_with(R"({"character":"Cat",)" + kSmallest + "}").error(),
            "unknown variant `Cat`, expected one of `goose`, `dragon`, `unicorn`, `bookworm`, `penguin`, `cat`");
}

}  // namespace
}  // namespace sorvel::model
