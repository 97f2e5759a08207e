// A studio map's story layer written and a scene read: lists written only when present (an
// empty one as []), keys in their fixed order, and a scene refused for its kind, its length or a
// missing or unknown key.
#include <limits>

#include "model/world/maps/studio_map_parts.hpp"
#include "model/world/records/parsed_value_readers.hpp"
#include "model/world/world.hpp"
#include "tests/records/cases.hpp"

namespace sorvel::model {
namespace {

using testing::value_error;

TEST(MapStoryRecords, ListsAreWrittenOnlyWhenPresentInTheirFixedOrder) {
  MapStory story;
  story.version = 4294967295u;
  EXPECT_EQ(json::write_compact(story), R"({"version":4294967295})");
  EXPECT_EQ(json::write_pretty(story), "{\n  \"version\": 4294967295\n}");

  story.version = 2;
  story.plates.emplace();
  story.scenes.emplace();
  EXPECT_EQ(json::write_compact(story), R"({"version":2,"scenes":[],"plates":[]})");
  EXPECT_EQ(json::write_pretty(story), "{\n  \"version\": 2,\n  \"scenes\": [],\n  \"plates\": []\n}");

  // The story's own writers append after what the buffer holds; the indented one continues the
  // document at the depth it is given.
  std::string out = "x";
  ASSERT_TRUE(write_map_story(story, out));
  EXPECT_EQ(out, R"(x{"version":2,"scenes":[],"plates":[]})");
  MapStory bare;
  bare.version = 1;
  out = "\"story\": ";
  ASSERT_TRUE(write_map_story_pretty(bare, out, 1));
  EXPECT_EQ(out, "\"story\": {\n    \"version\": 1\n  }");
}

TEST(MapStoryRecords, ASceneIsReadFromAnObjectOrAnArrayOrRefused) {
  const std::string keys =
      "expected one of `id`, `name`, `bookId`, `sectionId`, `actors`, `beats`, `metresPerUnit`, "
      "`walkingMetresPerSecond`";
  testing::run_cases({
      {"a number", value_error<MapScene>, "3", "invalid type: integer `3`, expected struct MapScene"},
      {"null", value_error<MapScene>, "null", "invalid type: null, expected struct MapScene"},
      {"no beats", value_error<MapScene>, R"({"id":"s","name":"n","actors":[]})", "missing field `beats`"},
      {"neither name nor beats", value_error<MapScene>, R"({"id":"s","actors":[]})", "missing field `name`"},
      {"a ninth key", value_error<MapScene>, R"({"id":"s","name":"n","actors":[],"beats":[],"x":1})",
       "unknown field `x`, " + keys},
      {"five elements", value_error<MapScene>, R"(["s","n",null,null,[]])",
       "invalid length 5, expected struct MapScene with 8 elements"},
      {"six elements", value_error<MapScene>, R"(["s","n",null,null,[],[]])", ""},
      {"book given as null", value_error<MapScene>, R"({"id":"s","name":"n","bookId":null,"actors":[],"beats":[]})",
       ""},
  });
  // The scene's own reader, handed the parsed value, answers the same; a story's scene list is
  // read through it.
  EXPECT_EQ(deserialize_map_scene_value(json::parse("3").value()).error(),
            "invalid type: integer `3`, expected struct MapScene");
  EXPECT_EQ(deserialize_map_scene_value(json::parse(R"(["s","n",null,null,[]])").value()).error(),
            "invalid length 5, expected struct MapScene with 8 elements");
  auto read = deserialize_map_scene_value(json::parse(R"(["s","n","b",null,[],[],2.5])").value());
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read.value().book_id, std::optional<std::string>("b"));
  EXPECT_EQ(read.value().metres_per_unit, std::optional<double>(2.5));
  const auto story = json::read_value<MapStory>(json::parse(R"({"version":1,"scenes":[null]})").value());
  ASSERT_FALSE(story);
  EXPECT_NE(story.error().find("invalid type: null, expected struct MapScene"), std::string::npos) << story.error();
  const MapScene six = testing::value_read<MapScene>(R"(["s","n",null,null,[],[]])");
  EXPECT_FALSE(six.metres_per_unit);
  EXPECT_FALSE(six.walking_metres_per_second);
  EXPECT_FALSE(testing::value_read<MapScene>(R"({"id":"s","name":"n","bookId":null,"actors":[],"beats":[]})").book_id);
}

// The document-tree form: an absent key left out, every other key present (false and 0 too), a
// coordinate that is not finite as null; the tree holds keys in byte order.
TEST(MapStoryRecords, DocumentTreesLeaveOutOnlyAbsentKeys) {
  MapScene scene;
  scene.id = "s";
  scene.name = "Night";
  MapStoryView view;
  view.perspective = MapPerspective::reader;
  MapFeatureStory kept;
  kept.feature_id = "f";
  kept.private_ = false;
  MapActorPosition position{"a", {std::numeric_limits<double>::infinity(), 2}, 1};
  MapConstraint constraint{"c", MapConstraintKind::visible_from, "f", "g", 0.0};
  const struct {
    const char* what;
    json::Value tree;
    const char* compact;
  } rows[] = {
      {"scene without book, section or speeds", json::to_value(scene),
       R"({"actors":[],"beats":[],"id":"s","name":"Night"})"},
      {"reader's view alone", json::to_value(view), R"({"perspective":"reader"})"},
      {"feature story kept private false", json::to_value(kept), R"({"featureId":"f","private":false})"},
      {"actor position off the map", json::to_value(position),
       R"({"actorId":"a","floor":1,"point":[null,2.0]})"},
      {"constraint at distance 0", json::to_value(constraint),
       R"({"distance":0.0,"featureId":"f","id":"c","kind":"visible-from","targetId":"g"})"},
  };
  for (const auto& r : rows) EXPECT_EQ(json::write_compact(r.tree), r.compact) << r.what;
  // Written from the record itself, the keys keep their declared order.
  EXPECT_EQ(json::write_compact(position), R"({"actorId":"a","point":[null,2.0],"floor":1})");
}

}  // namespace
}  // namespace sorvel::model
