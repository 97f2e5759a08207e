// The refusals that readers written beside the record tables build, and a tagged choice's tag
// reader, which takes the tag over on the handed-over road and leaves a borrowed value as it was.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <variant>

#include "json/error_texts.hpp"
#include "json/field_identifiers.hpp"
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
Result<std::size_t> piece_kind_from_value(j::Value&& tag);
SORVEL_JSON_TAG_READER(Piece, piece_kind_from_value);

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

TEST(TagReader, TakesTheTagOverAndReleasesIt) {
  j::Value tag("stone");
  EXPECT_EQ(piece_kind_from_value(std::move(tag)).value(), 1u);
  EXPECT_TRUE(tag.is_null());

  j::Value wrong(j::Array{j::Value("leaf")});
  EXPECT_EQ(piece_kind_from_value(std::move(wrong)).error(), "invalid type: sequence, expected variant identifier");
  EXPECT_TRUE(wrong.is_null());
}

// A choice handed over gives its tag to the reader; a borrowed one keeps it.
TEST(TagReader, HandedOverChoiceGivesItsTagAwayBorrowedKeepsIt) {
  for (const char* text : {R"({"weight":4,"kind":"stone"})", R"(["stone",4])"}) {
    const j::Value parsed = j::parse(text).value();
    const auto tag_of = [](const j::Value& v) -> const j::Value& {
      return v.is_object() ? *v.find("kind") : v.as_array()[0];
    };

    auto borrowed = j::read_value<Piece>(parsed);
    ASSERT_TRUE(borrowed) << text;
    EXPECT_EQ(std::get<Stone>(*borrowed).weight, 4u);
    EXPECT_EQ(tag_of(parsed).as_string(), "stone") << text;

    j::Value handed = parsed;
    auto taken = j::take_value_in_place<Piece>(handed);
    ASSERT_TRUE(taken) << text;
    EXPECT_EQ(std::get<Stone>(*taken).weight, 4u);
    EXPECT_TRUE(tag_of(handed).is_null()) << text;
  }
}

}  // namespace
}  // namespace sorvel::refusaltexts
