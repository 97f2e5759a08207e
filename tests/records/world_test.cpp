// World records read outside the World document: key tables, refused and skipped keys,
// defaults, positional forms, the held World value and the board lookup.
#include "model/world/world.hpp"
#include "model/world/world_document.hpp"

#include "tests/records/cases.hpp"

namespace sorvel::model {
namespace {

using testing::Case;
using testing::text_error;
using testing::value_error;

TEST(WorldRecords, FollowTheirKeyTables) {
  testing::run_cases({
      // MapStory: version required, lists optional, unknown keys refused.
      {"story with only a version", value_error<MapStory>, R"({"version":1})", ""},
      {"null list reads as absent", value_error<MapStory>, R"({"version":1,"features":null})", ""},
      {"story without version", value_error<MapStory>, R"({"scenes":[]})", "missing field `version`"},
      {"fractional version", value_error<MapStory>, R"({"version":1.0})",
       "invalid type: floating point `1.0`, expected u32"},
      {"version 2 is read (the validation refuses it)", value_error<MapStory>, R"({"version":2})", ""},
      {"story refuses a title", value_error<MapStory>, R"({"version":1,"title":"x"})",
       "unknown field `title`, expected one of `version`, `features`, `scenes`, `constraints`, `anchors`, "
       "`plates`"},
      {"story refuses on the text path too", text_error<MapStory>, R"({"title":"x","version":1})",
       "unknown field `title`, expected one of `version`, `features`, `scenes`, `constraints`, `anchors`, "
       "`plates` at line 1 column 8"},
      // WorldRelation: unknown keys ignored, first missing key in declaration order.
      {"relation with an extra key", value_error<WorldRelation>,
       R"({"id":"r","from":"a","to":"b","kind":"ally","weight":3})", ""},
      {"relation without to", value_error<WorldRelation>, R"({"id":"r","from":"a","kind":"ally"})",
       "missing field `to`"},
      {"relation without id and kind", value_error<WorldRelation>, R"({"from":"a","to":"b"})",
       "missing field `id`"},
      {"relation missing key at the closing brace", text_error<WorldRelation>, R"({"id":"r","from":"a"})",
       "missing field `to` at line 1 column 21"},
      // WikiPageBlock: defaulted texts refuse null; firstVisibleIn 0 is the layout check's business.
      {"block with id and kind", value_error<WikiPageBlock>, R"({"id":"w","kind":"text"})", ""},
      {"null title", value_error<WikiPageBlock>, R"({"id":"w","kind":"text","title":null})",
       "invalid type: null, expected a string"},
      {"first visible in book 0", value_error<WikiPageBlock>, R"({"id":"w","kind":"x","firstVisibleIn":0})",
       ""},
      {"block refuses unknown keys", value_error<WikiPageBlock>, R"({"id":"w","kind":"x","size":2})",
       "unknown field `size`, expected one of `id`, `kind`, `title`, `sourceId`, `text`, `entryIds`, "
       "`firstVisibleIn`"},
      // WorldSeriesPresence: nothing required.
      {"empty presence object", value_error<WorldSeriesPresence>, "{}", ""},
      {"empty presence array", value_error<WorldSeriesPresence>, "[]", ""},
      {"null absent books", value_error<WorldSeriesPresence>, R"({"absentBooks":null})",
       "invalid type: null, expected a sequence"},
      {"null first book", value_error<WorldSeriesPresence>, R"({"firstBook":null})", ""},
      {"negative first book", value_error<WorldSeriesPresence>, R"({"firstBook":-1})",
       "invalid value: integer `-1`, expected u32"},
      // CanvasNodeExperience and its nested records refuse unknown keys.
      {"only pinned", value_error<CanvasNodeExperience>, R"({"pinned":true})", ""},
      {"zoom at the top level", value_error<CanvasNodeExperience>, R"({"zoom":2})",
       "unknown field `zoom`, expected one of `sourceReference`, `boardId`, `profileId`, `pinned`, `crop`"},
      {"crop with an extra key", value_error<CanvasNodeExperience>,
       R"({"crop":{"x":0,"y":0,"zoom":1,"w":1}})", "unknown field `w`, expected one of `x`, `y`, `zoom`"},
      {"source reference without keys", value_error<CanvasNodeExperience>, R"({"sourceReference":{}})",
       "missing field `boardId`"},
      {"crop given as a number", value_error<CanvasNodeExperience>, R"({"crop":3})",
       "invalid type: integer `3`, expected struct CanvasImageCrop"},
      // MapCustomStyle and its palette.
      {"palette without roof", value_error<MapCustomStyle>,
       R"({"name":"n","font":"lora","titleFont":"lora","colors":{"paper":"p","land":"l","ink":"i","muted":"m",)"
       R"("water":"w","waterLine":"wl","forest":"f","accent":"a"}})",
       "missing field `roof`"},
      {"palette with an extra key", value_error<MapCustomStyle>,
       R"({"name":"n","font":"lora","titleFont":"lora","colors":{"sky":"s"}})",
       "unknown field `sky`, expected one of `paper`, `land`, `ink`, `muted`, `water`, `waterLine`, "
       "`forest`, "
       "`roof`, `accent`"},
      {"palette of eight colours", value_error<MapCustomStyle>,
       R"(["n","lora","lora",["p","l","i","m","w","wl","f","r"]])",
       "invalid length 8, expected struct MapPalette with 9 elements"},
      {"palette of no colours", value_error<MapCustomStyle>, R"(["n","lora","lora",[]])",
       "invalid length 0, expected struct MapPalette with 9 elements"},
      {"palette of ten colours", value_error<MapCustomStyle>,
       R"(["n","lora","lora",["p","l","i","m","w","wl","f","r","a","x"]])",
       "invalid length 10, expected fewer elements in array"},
      {"null water", value_error<MapCustomStyle>,
       R"({"name":"n","font":"lora","titleFont":"lora","colors":{"water":null}})",
       "invalid type: null, expected a string"},
      {"style of four elements", value_error<MapCustomStyle>,
       R"(["n","manrope","space-grotesk",["p","l","i","m","w","wl","f","r","a"]])", ""},
      {"style of three elements", value_error<MapCustomStyle>, R"(["n","lora","lora"])",
       "invalid length 3, expected struct MapCustomStyle with 8 elements"},
      {"font word of another case", value_error<MapCustomStyle>, R"(["n","Lora","lora"])",
       "unknown variant `Lora`, expected one of `newsreader`, `lora`, `cormorant`, `fraunces`, `manrope`, "
       "`space-grotesk`, `spline-sans-mono`"},
      // SystemRule: the limit is optional and defaulted.
      {"rule with a null limit", value_error<SystemRule>,
       R"({"id":"a","name":"b","statement":"c","limit":null})", ""},
      {"rule of three texts", value_error<SystemRule>, R"(["a","b","c"])", ""},
      {"limit without metric", value_error<SystemRule>, R"({"id":"a","name":"b","statement":"c","limit":{}})",
       "missing field `metric`"},
      // VoiceSegment: all four keys required, others refused.
      {"segment with a speaker", value_error<VoiceSegment>,
       R"({"id":"s","startMs":0,"endMs":5,"text":"t","speaker":"x"})",
       "unknown field `speaker`, expected one of `id`, `startMs`, `endMs`, `text`"},
      {"start beyond u32", value_error<VoiceSegment>,
       R"({"id":"s","startMs":4294967296,"endMs":5,"text":"t"})",
       "invalid value: integer `4294967296`, expected u32"},
      {"negative start", value_error<VoiceSegment>, R"({"id":"s","startMs":-1,"endMs":5,"text":"t"})",
       "invalid value: integer `-1`, expected u32"},
      {"end before start", value_error<VoiceSegment>, R"({"id":"s","startMs":9,"endMs":5,"text":"t"})", ""},
      {"segment array of three", value_error<VoiceSegment>, R"(["s",0,5])",
       "invalid length 3, expected struct VoiceSegment with 4 elements"},
      // World, held whole.
      {"world object", value_error<World>, R"({"id":"w","name":"n","createdAt":"c","updatedAt":"u","anything":[1]})",
       ""},
      {"world object without its times", value_error<World>, R"({"id":"w","name":"n","anything":[1]})",
       "missing field `createdAt`"},
      {"world array", value_error<World>, "[]", "invalid length 10, expected struct World with 27 elements"},
      {"null world", value_error<World>, "null", "invalid type: null, expected struct World"},
      {"string world on the text path", text_error<World>, R"("w")",
       "invalid type: string \"w\", expected struct World at line 1 column 3"},
  });
}

TEST(WorldRecords, ReadValuesAndDefaults) {
  const auto block = testing::value_read<WikiPageBlock>(R"({"id":"w","kind":"facts"})");
  EXPECT_EQ(block.title, "");
  EXPECT_TRUE(block.entry_ids.empty());
  EXPECT_FALSE(block.first_visible_in.has_value());

  const auto style = testing::value_read<MapCustomStyle>(R"(["n","manrope","space-grotesk",)"
                                                         R"(["p","l","i","m","w","wl","f","r","a"]])");
  EXPECT_EQ(style.title_font, MapFont::space_grotesk);
  EXPECT_EQ(style.colors.water_line, "wl");
  EXPECT_FALSE(style.show_compass.has_value());

  const auto presence = testing::value_read<WorldSeriesPresence>(R"({"absentBooks":[3,1,3]})");
  EXPECT_EQ(presence.absent_books, (std::vector<std::uint32_t>{3, 1, 3}));

  EXPECT_EQ(testing::value_read<SystemLimit>(R"({"metric":"m","max":5})").max, 5.0);
  EXPECT_EQ(testing::value_read<KnowledgeTruth>(R"("true")"), KnowledgeTruth::true_);
  // A JSON boolean is no word; the two paths word this differently.
  EXPECT_EQ(json::read_value<KnowledgeTruth>(json::Value(true)).error(),
            "invalid type: boolean `true`, expected string or map");
  EXPECT_EQ(text_error<KnowledgeTruth>("true"), "expected value at line 1 column 1");
  EXPECT_EQ(testing::value_read<MapItemKind>(R"("hay-bale")"), MapItemKind::hay_bale);
  EXPECT_NE(value_error<MapBuildingKind>(R"("town_hall")"), "");
}

TEST(WorldRecords, WriteAndReadBack) {
  CanvasNodeExperience experience;
  experience.source_reference = CanvasSourceReference{"b1", "n1"};
  experience.pinned = false;
  experience.crop = CanvasImageCrop{0.25, -3.0, 1.5};
  testing::expect_round_trip(experience);
  EXPECT_EQ(json::write_compact(experience),
            R"({"sourceReference":{"boardId":"b1","nodeId":"n1"},"pinned":false,)"
            R"("crop":{"x":0.25,"y":-3.0,"zoom":1.5}})");

  MapStory story;
  story.version = 1;
  MapScene scene;
  scene.id = "s";
  scene.name = "S";
  story.scenes = std::vector<MapScene>{scene};
  testing::expect_round_trip(story);
  EXPECT_EQ(json::write_compact(story),
            R"({"version":1,"scenes":[{"id":"s","name":"S","actors":[],"beats":[]}]})");

  WorldRelation relation{"r", "a", "b", "rival", std::string("rival of"), std::nullopt};
  testing::expect_round_trip(relation);
  testing::expect_round_trip(WikiPageBlock{"w", "text", "T", "", "body", {"e1", "e2"}, 2u});
  testing::expect_round_trip(new_world("w", "W", "2026-01-02T03:04:05Z"));
}

TEST(WorldRecords, RelationKindsAndTheirInverses) {
  const std::pair<const char*, const char*> pairs[] = {
      {"parent_of", "child_of"}, {"grandparent_of", "grandchild_of"}, {"serves", "served_by"},
      {"rules", "ruled_by"},     {"member_of", "has_member"},         {"made", "made_by"},
      {"located_in", "contains"}};
  for (const auto& [a, b] : pairs) {
    EXPECT_EQ(inverse_relation_kind(a), std::optional<std::string_view>(b));
    EXPECT_EQ(inverse_relation_kind(b), std::optional<std::string_view>(a));
  }
  for (const char* own : {"married_to", "sibling_of", "custom"})
    EXPECT_EQ(inverse_relation_kind(own), std::optional<std::string_view>(own));
  for (const char* unknown : {"Parent_Of", "Parent_of", "parent_of ", "parent", "", "ally"})
    EXPECT_FALSE(inverse_relation_kind(unknown)) << '"' << unknown << '"';
  // Empty texts are values: a relation of six empty texts is written with all six keys.
  EXPECT_EQ(json::write_compact(testing::value_read<WorldRelation>(R"(["","","","","",""])")),
            R"({"id":"","from":"","to":"","kind":"","label":"","inverseLabel":""})");
}

TEST(WorldRecords, BoardsByIdKeepTheLaterBoard) {
  struct Board {
    std::string id;
    int order;
  };
  const std::vector<Board> boards = {{"a", 0}, {"b", 1}, {"a", 2}, {"A", 3}};
  const auto map = boards_by_id(boards);
  EXPECT_EQ(map.size(), 3u);
  EXPECT_EQ(map.at("a")->order, 2);
  EXPECT_EQ(map.at("A")->order, 3);
  EXPECT_TRUE(boards_by_id(std::vector<Board>{}).empty());
}

}  // namespace
}  // namespace sorvel::model
