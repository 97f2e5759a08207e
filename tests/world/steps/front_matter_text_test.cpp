/*
 * Checks by tables which front matter values are accepted as text. check_front_matter_text gives a
 * text back unchanged or gives nothing, and front_matter_text_list takes one text or a list and
 * returns a list of texts or nothing. The inputs built by repeat and list_of sit on and just past
 * the limits of 512 characters and 256 texts.
 */
#include "src/domain/world_steps/front_matter_text.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace sorvel::domain {
namespace {

std::string repeat(const std::string& unit, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += unit;
  return out;
}

struct TextCase {
  const char* name;
  json::Value value;
  // nullopt means the value is refused; an accepted text is expected back byte for byte.
  std::optional<std::string> expected;
};

TEST(FrontMatterText, TakesTextsThatAreShortPrintableAndNotBlank) {
  // One to four bytes a character: the limit counts characters, not bytes.
  const std::vector<std::string> scripts = {"a", "\xC3\xA9", "\xD0\xB6", "\xE5\xAD\x97", "\xF0\x9F\x98\x80"};
  std::vector<TextCase> cases;
  for (const std::string& unit : scripts) {
    // With the four-byte unit 512 characters are 2,048 bytes and still pass.
    cases.push_back({"512 characters", json::Value(repeat(unit, 512)), repeat(unit, 512)});
    cases.push_back({"513 characters", json::Value(repeat(unit, 513)), std::nullopt});
  }
  // Some literals are split because a hex escape takes every hex digit after it, so a b straight
  // after the escape would join it. The NUL case gives its length of 3, as a plain literal would
  // end at the NUL. Spaces count towards the limit: 510 letters and two spaces make 512.
  const std::vector<TextCase> more = {
      {"padded text keeps its spaces", json::Value("  dragon  "), "  dragon  "},
      {"no-break space inside",
       json::Value("a\xC2\xA0"
                   "b"),
       "a\xC2\xA0"
       "b"},
      {"511 characters and spaces around", json::Value(" " + repeat("x", 510) + " "),
       " " + repeat("x", 510) + " "},
      {"tab", json::Value("a\tb"), std::nullopt},
      {"line break", json::Value("tag\n"), std::nullopt},
      {"carriage return", json::Value("a\rb"), std::nullopt},
      {"NUL", json::Value(std::string("a\0b", 3)), std::nullopt},
      {"DEL", json::Value("a\x7F"), std::nullopt},
      {"C1 next line",
       json::Value("a\xC2\x85"
                   "b"),
       std::nullopt},
      {"C1 last", json::Value("a\xC2\x9F"), std::nullopt},
      {"spaces only", json::Value("    "), std::nullopt},
      {"Unicode spaces only", json::Value("\xC2\xA0\xE3\x80\x80"), std::nullopt},
      {"empty", json::Value(""), std::nullopt},
      {"invalid UTF-8", json::Value("a\xFF"), std::nullopt},
      {"number", json::Value(2024), std::nullopt},
      {"boolean", json::Value(true), std::nullopt},
      {"null", json::Value(), std::nullopt},
      {"list", json::Value(json::Array{json::Value("a")}), std::nullopt},
  };
  cases.insert(cases.end(), more.begin(), more.end());
  for (const TextCase& c : cases) {
    EXPECT_EQ(check_front_matter_text(c.value), c.expected) << c.name;
  }
}

json::Value list_of(std::size_t count) {
  json::Array elements;
  for (std::size_t i = 0; i < count; ++i) elements.push_back(json::Value("tag " + std::to_string(i)));
  return json::Value(std::move(elements));
}

TEST(FrontMatterText, ListsPassWholeOrGiveNothingForTheKey) {
  EXPECT_EQ(front_matter_text_list(json::Value(" hero ")), (std::vector<std::string>{" hero "}));
  // An empty list is accepted and stays distinct from a refusal, which is nullopt.
  EXPECT_EQ(front_matter_text_list(json::Value(json::Array{})), std::vector<std::string>{});
  auto full = front_matter_text_list(list_of(256));
  ASSERT_TRUE(full);
  EXPECT_EQ(full->size(), 256u);
  EXPECT_EQ(full->back(), "tag 255");

  // One bad element refuses the whole list: in the nested case the good texts a and c are lost
  // too. A blank single text gives nothing rather than an empty list.
  const std::vector<std::pair<const char*, json::Value>> refused = {
      {"257 texts", list_of(257)},
      {"a nested list", json::Value(json::Array{json::Value("a"), json::Value(json::Array{json::Value("b")}),
                                                json::Value("c")})},
      {"one text with a tab", json::Value(json::Array{json::Value("a"), json::Value("b\tc")})},
      {"a number among texts", json::Value(json::Array{json::Value("a"), json::Value(7)})},
      {"a blank single text", json::Value(" ")},
      {"an object", json::Value(json::Object{{"a", json::Value("b")}})},
  };
  for (const auto& [name, value] : refused) EXPECT_EQ(front_matter_text_list(value), std::nullopt) << name;
}

}  // namespace
}  // namespace sorvel::domain
