// Small records other readers lean on: a book's writing-companion preferences (from text, as the
// book reader meets them) and a studio map's custom items and floor details (objects only).
#include <gtest/gtest.h>

#include "json/text.hpp"
#include "model/book/book.hpp"

namespace sorvel::model {
namespace {

const std::string kSmallest =
    R"("enabled":true,"words":["a"],"allowed":3,"mode":"m","scarf":"s","sound":false)";

// The message without the position the text reader adds.
std::string message_of(std::string_view text) {
  auto read = read_writing_companion_preferences_json(text);
  if (read) return "read";
  const std::string& error = read.error();
  return error.substr(0, error.find(" at line "));
}

TEST(WritingCompanion, ReadsAndRefusesAsTheBookReaderDoes) {
  EXPECT_EQ(*read_writing_companion_preferences_json(" null"), std::nullopt);
  auto smallest = read_writing_companion_preferences_json("{" + kSmallest + "}");
  ASSERT_TRUE(smallest) << smallest.error();
  ASSERT_TRUE(smallest->has_value());
  EXPECT_EQ((*smallest)->character, CompanionCharacter::goose);
  EXPECT_EQ((*smallest)->cat_colour, std::nullopt);
  EXPECT_TRUE((*smallest)->pickups.empty());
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

}  // namespace
}  // namespace sorvel::model
