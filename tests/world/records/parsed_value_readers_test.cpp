// The named readers of World records from parsed values answer as the records' own tables do:
// the edge cases of the theme, change reviews, map pieces, companion assets, fact positions,
// property and link-rule records, room scenes, grounds and visual identities, and the record lists, each
// through its entry point.
#include "model/world/parsed_value_readers.hpp"

#include <gtest/gtest.h>

#include <string>

#include "json/text.hpp"
#include "model/world/record_io.hpp"

namespace sorvel::model {
namespace {

template <auto Read>
std::string error_of(std::string_view text) {
  auto value = json::parse(text);
  if (!value) return "parse: " + value.error();
  auto read = Read(value.value());
  return read ? std::string() : read.error();
}

constexpr Result<WorldLinkRule> (*kReadLinkRule)(const json::Value&) = &read_world_link_rule;

const std::string kColors =
    R"({"background":"#FFFFFF","surface":"#f4f4f4","text":"#000000","muted":"#595959","accent":"#1a4a8a"})";
const std::string kThemeArray = R"([1,"paper","serif","sans",)" + kColors + ",true";
const std::string kDraft =
    R"("id":"d","worldId":"w","savedAt":"t","change":{"kind":"birth","entityId":"e"},"after":null,)"
    R"("targetLabel":"x","findings":[],"dismissals":{})";

TEST(ParsedValueReaders, AnswerAsTheirRecords) {
  struct Row {
    const char* name;
    std::string (*read)(std::string_view);
    std::string input;
    std::string error;
  };
  const Row rows[] = {
      {"theme of six", error_of<deserialize_world_theme_value>, kThemeArray + "]", ""},
      {"theme of five", error_of<deserialize_world_theme_value>,
       R"([1,"paper","serif","sans",)" + kColors + "]",
       "invalid length 5, expected struct WorldTheme with 7 elements"},
      {"theme of eight", error_of<deserialize_world_theme_value>, kThemeArray + ",null,1]",
       "invalid length 8, expected fewer elements in array"},
      {"theme version 1.0", error_of<deserialize_world_theme_value>,
       R"([1.0,"paper","serif","sans",)" + kColors + ",true]",
       "invalid type: floating point `1.0`, expected u8"},
      {"theme atmosphere a number", error_of<deserialize_world_theme_value>, kThemeArray + ",5]",
       "invalid type: integer `5`, expected struct WorldAtmosphere"},
      {"theme checked", error_of<deserialize_world_theme_value>,
       R"([2,"paper","serif","sans",)" + kColors + ",true]",
       "The World theme uses an unsupported version, preset or font."},
      {"colours short", error_of<deserialize_world_theme_colors_value>, R"(["#000000"])",
       "invalid length 1, expected struct WorldThemeColors with 5 elements"},
      {"atmosphere of two", error_of<deserialize_world_atmosphere_value>, R"(["bundled","kyoto-rain"])",
       "invalid length 3, expected struct WorldAtmosphere with 10 elements"},
      {"draft without before", error_of<deserialize_change_review_draft_value>, "{" + kDraft + "}",
       "missing field `before`"},
      {"draft with before null and an extra key", error_of<deserialize_change_review_draft_value>,
       "{" + kDraft + R"(,"before":null,"note":1})", ""},
      {"dismissal a number", error_of<deserialize_change_review_draft_value>,
       R"({"id":"d","worldId":"w","savedAt":"t","change":{"kind":"birth","entityId":"e"},"before":null,)"
       R"("after":null,"targetLabel":"x","findings":[],"dismissals":{"a":1}})",
       "invalid type: integer `1`, expected a string"},
      {"record needs acceptedAt", error_of<deserialize_change_review_record_value>,
       "{" + kDraft + R"(,"before":null})", "missing field `acceptedAt`"},
      {"region of an id", error_of<deserialize_map_region_value>, R"({"id":"r"})", ""},
      {"region first book 0", error_of<deserialize_map_region_value>, R"({"id":"r","firstVisibleIn":0})",
       "First permitted book must be a positive whole number"},
      {"region first book -2", error_of<deserialize_map_region_value>, R"({"id":"r","firstVisibleIn":-2})",
       "invalid value: integer `-2`, expected u32"},
      {"layer of three", error_of<deserialize_map_layer_value>, R"([null,"l","Layer"])", ""},
      {"layer of two", error_of<deserialize_map_layer_value>, R"([null,"l"])",
       "invalid length 2, expected struct MapLayer with 7 elements"},
      {"layer empty", error_of<deserialize_map_layer_value>, "[]",
       "invalid length 1, expected struct MapLayer with 7 elements"},
      {"creator layer short", error_of<deserialize_map_creator_layer_value>, R"(["l","Layer",true])",
       "invalid length 3, expected struct MapCreatorLayer with 4 elements"},
      {"parent short", error_of<deserialize_map_parent_value>, R"(["m"])",
       "invalid length 1, expected struct MapParent with 2 elements"},
      {"companion asset of one", error_of<deserialize_companion_asset_value>,
       R"([{"id":"a","filename":"a.png","mimeType":"image/png","altText":"","widthPx":1,"heightPx":1}])",
       "invalid length 1, expected struct CompanionAsset with 2 elements"},
      {"fact position too large", error_of<read_fact_positions_value>, R"({"born":4294967296})",
       "invalid value: integer `4294967296`, expected u32"},
      {"fact position at the top", error_of<read_fact_positions_value>, R"({"born":4294967295})", ""},
      {"maps holding a number", error_of<read_world_maps_value>, "[5]",
       "invalid type: integer `5`, expected struct WorldMap"},
      {"wiki pages of one landing page", error_of<read_wiki_layouts_a>, R"([{"blocks":[]}])", ""},
      {"wiki pages of two landing pages", error_of<read_wiki_layouts_a>, R"([{"blocks":[]},[null,[]]])",
       "Wiki layouts need unique page targets and at most 64 blocks."},
      {"properties not a list", error_of<read_world_properties_value>, "{}",
       "invalid type: map, expected a sequence"},
      {"property of its three keys and another", error_of<deserialize_world_property_value>,
       R"({"id":"p","label":"L","type":"select","note":[1]})", ""},
      {"property prompt null", error_of<deserialize_world_property_value>,
       R"({"id":"p","label":"L","type":"text","prompt":null})", "invalid type: null, expected a string"},
      {"property type with a capital", error_of<deserialize_world_property_value>,
       R"({"id":"p","label":"L","type":"Date"})",
       "unknown variant `Date`, expected one of `text`, `number`, `date`, `select`, `entity`"},
      {"template without fields", error_of<deserialize_world_property_template_value>,
       R"({"id":"t","kind":"person","name":"N"})", "missing field `fields`"},
      {"link rule of three", error_of<kReadLinkRule>, R"(["r","Ash","e"])", ""},
      {"link rule of two", error_of<kReadLinkRule>, R"(["r","Ash"])",
       "invalid length 2, expected struct WorldLinkRule with 4 elements"},
      {"property type a number", error_of<deserialize_world_property_type_value>, "3",
       "invalid type: integer `3`, expected string or map"},
      {"ground null", error_of<deserialize_board_ground_option_from_value>, "null", ""},
      {"ground a word", error_of<deserialize_board_ground_option_from_value>, R"("cork")",
       "invalid type: string \"cork\", expected struct WorldBoardGround"},
      {"scene of one", error_of<deserialize_board_scene_value_2>, R"(["book-1"])",
       "invalid length 1, expected struct BoardScene with 2 elements"},
      {"scene a text", error_of<deserialize_board_scene_value_2>, R"("book-1")",
       "invalid type: string \"book-1\", expected struct BoardScene"},
  };
  for (const Row& row : rows) EXPECT_EQ(row.read(row.input), row.error) << row.name;
}

// A property type by its name and the value given with it; an identity from its elements.
TEST(ParsedValueReaders, PropertyTypesByNameAndIdentitiesByElements) {
  EXPECT_EQ(world_property_type_from_name("entity", json::Value()).value(), WorldPropertyType::entity);
  EXPECT_EQ(world_property_type_from_name("entity", json::Value(1)).error(),
            "invalid type: integer `1`, expected unit");
  EXPECT_EQ(world_property_type_from_name("Entity", json::Value()).error(),
            "unknown variant `Entity`, expected one of `text`, `number`, `date`, `select`, `entity`");
  const auto identity = [](std::string_view text) {
    return read_board_visual_identity(json::parse(text)->as_array());
  };
  EXPECT_EQ(identity(R"(["Serif","#000"])").error(),
            "invalid length 2, expected struct BoardVisualIdentity with 5 elements");
  EXPECT_EQ(identity("[]").error(), "invalid length 0, expected struct BoardVisualIdentity with 5 elements");
  const auto read = identity(R"(["Serif","#000",["#111"],"paper"])");
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_EQ(read.value().palette, std::vector<std::string>{"#111"});
  EXPECT_FALSE(read.value().ambience_url);
  EXPECT_EQ(identity(R"(["Serif","#000",["#111"],"paper",null,1])").error(),
            "invalid length 6, expected fewer elements in array");
}

TEST(ParsedValueReaders, NullIsNoThemeAndNoAtmosphere) {
  auto theme = read_world_theme(json::parse("null").value());
  ASSERT_TRUE(theme.ok());
  EXPECT_FALSE(theme.value().has_value());
  auto atmosphere = read_optional_world_atmosphere_text("  null");
  ASSERT_TRUE(atmosphere.ok());
  EXPECT_FALSE(atmosphere.value().has_value());
  EXPECT_EQ(read_optional_world_atmosphere_text("nul").error(),
            "EOF while parsing a value at line 1 column 3");
}

}  // namespace
}  // namespace sorvel::model
