// The refusals that readers written beside the record tables build.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <variant>

#include "json/error_texts.hpp"
#include "json/record.hpp"
#include "json/text.hpp"

namespace sorvel::refusaltexts {

namespace j = sorvel::json;

struct Leaf {
  std::string id;
};
SORVEL_JSON_RECORD(Leaf);
struct Stone {
  std::uint32_t weight = 0;
};
SORVEL_JSON_RECORD(Stone);
struct Piece : std::variant<Leaf, Stone> {
  using variant::variant;
};
SORVEL_JSON_TAGGED(Piece);

SORVEL_JSON_RECORD_TABLE(Leaf, "Leaf", j::RecordOptions{}, j::field<&Leaf::id>("id"));
SORVEL_JSON_RECORD_TABLE(Stone, "Stone", j::RecordOptions{}, j::field<&Stone::weight>("weight"));
SORVEL_JSON_TAGGED_TABLE(Piece, "Piece", "kind", "leaf", "stone");

namespace {

TEST(RefusalTexts, ConstructorsSpellTheReadersWords) {
  const struct {
    std::string built;
    std::string_view text;
  } cases[] = {
      {j::invalid_type("null", "struct PageSettings"), "invalid type: null, expected struct PageSettings"},
      {j::invalid_value("integer `300`", "u8"), "invalid value: integer `300`, expected u8"},
      {j::invalid_length(2, "struct PageDecoration with 8 elements"),
       "invalid length 2, expected struct PageDecoration with 8 elements"},
      {j::missing_field("type"), "missing field `type`"},
      {j::duplicate_field("kind"), "duplicate field `kind`"},
      {j::unknown_field("colour", {"id"}), "unknown field `colour`, expected `id`"},
      {j::unknown_field("colour", {"id", "name"}), "unknown field `colour`, expected `id` or `name`"},
      {j::unknown_field("colour", std::span<const std::string_view>{}),
       "unknown field `colour`, there are no fields"},
      {j::unknown_variant("Point", {"polygon", "line", "point"}),
       "unknown variant `Point`, expected one of `polygon`, `line`, `point`"},
      {j::unknown_variant("x", std::span<const std::string_view>{}),
       "unknown variant `x`, there are no variants"},
      // The name met may come from bytes that are no UTF-8; the message stays valid text.
      {j::unknown_variant("a\xC3(b", {"day"}), "unknown variant `a\xEF\xBF\xBD(b`, expected `day`"},
      {j::unknown_field("\xE2\x82", {"id"}), "unknown field `\xEF\xBF\xBD`, expected `id`"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.built, c.text);
}

// The engine's own refusals are the same texts: one builder for both.
TEST(RefusalTexts, EngineRefusesInTheSameWords) {
  EXPECT_EQ(j::read_text<Piece>(R"({"id":"a"})").error(), j::missing_field("kind") + " at line 1 column 10");
  EXPECT_EQ(j::read_value<Piece>(j::parse(R"({"kind":"Leaf"})").value()).error(),
            j::unknown_variant("Leaf", {"leaf", "stone"}));
}

}  // namespace
}  // namespace sorvel::refusaltexts
