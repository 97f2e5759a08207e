// The walk of a parsed World: the path it starts from, the readers it hands its keys to, and
// the keys it reports.
#include "model/world/world_walk.hpp"

#include <gtest/gtest.h>

#include "json/text.hpp"
#include "json/value_path.hpp"
#include "model/world/world_document.hpp"

namespace sorvel::model {
namespace {

// EXPECT is used because a gtest ASSERT cannot stand in a function that returns a value. After bad
// text the test is marked failed and goes on with a default json::Value.
json::Value parsed(std::string_view text) {
  auto v = json::parse(text);
  EXPECT_TRUE(v.ok()) << text;
  return v ? *v : json::Value();
}

TEST(WorldWalk, ReportsSkippedKeysUnderThePathItStartsFrom) {
  // The escapes follow JSON Pointer: the slash in a/b~c becomes ~1 and the tilde ~0, so a key
  // cannot be taken for two steps of the path. An element adds its bare index.
  const json::ValuePath at = json::ValuePath::root().member("shared").member("a/b~c").element(3);
  EXPECT_EQ(at.text(), "/shared/a~1b~0c/3");
  EXPECT_EQ(json::ValuePath::root().text(), "");
  // Unknown keys are set at several depths. Only the second track has one, so its pointer must
  // carry index 1.
  const json::Value world = parsed(
      R"({"id":"w","name":"n","createdAt":"c","updatedAt":"u","Zeta":1,)"
      R"("relations":[{"id":"r","from":"a","to":"b","kind":"k","type":1}],)"
      R"("tracks":[{"id":"t","name":"T"},{"id":"t2","name":"T2","zz":[]}],)"
      R"("events":[{"id":"v","title":"t","day":1,"colour":"red"}],)"
      R"("writingLinks":[{"bookId":"b","mode":"off","rules":[{"id":"r","phrase":"p","entityId":"e","x":0}],"y":0}]})");
  json::UnknownKeyPointers keys;
  auto read = read_world_from_value(world.as_object(), json::ValuePath::root().member("world"), keys);
  ASSERT_TRUE(read.ok()) << read.error();
  // The pointers come in byte order, not in the order of the text: relations are written before
  // events above, yet events/0/colour is listed first, and the capital of Zeta sorts before the
  // lower-case keys.
  EXPECT_EQ(keys.pointers(),
            (std::vector<std::string>{"/world/Zeta", "/world/events/0/colour", "/world/relations/0/type",
                                      "/world/tracks/1/zz", "/world/writingLinks/0/rules/0/x",
                                      "/world/writingLinks/0/y"}));
  EXPECT_EQ(read->tracks.size(), 2u);
  EXPECT_EQ(read->writing_links.at(0).rules.at(0).entity_id, "e");
}

TEST(WorldWalk, TheReadersOfItsKeys) {
  struct Case {
    const char* value;
    std::string error;  // "" when it reads
  };
  // 1 and 37 are the ends that pass, and null passes too, while 0 and 38 get the World's own
  // message. A value that is no u32 gets a type message instead: 4294967296 is 2^32, one past the
  // largest u32, and 2.0 is refused although it is whole.
  const Case versions[] = {{"1", ""},
                           {"37", ""},
                           {"null", ""},
                           {"0", std::string(kUnsupportedWorldSchemaVersion)},
                           {"38", std::string(kUnsupportedWorldSchemaVersion)},
                           {"-1", "invalid value: integer `-1`, expected u32"},
                           {"4294967296", "invalid value: integer `4294967296`, expected u32"},
                           {"2.0", "invalid type: floating point `2.0`, expected u32"},
                           {"\"2\"", "invalid type: string \"2\", expected u32"}};
  for (const Case& c : versions) {
    auto version = check_world_schema_version(parsed(c.value));
    EXPECT_EQ(version ? std::string() : version.error(), c.error) << c.value;
  }
  // One collector serves the three reads below; the last check wants it still empty, since none of
  // their texts has an unknown key.
  json::UnknownKeyPointers keys;
  const json::ValuePath at = json::ValuePath::root().member("writingLinks");
  EXPECT_EQ(read_writing_links_e(
                parsed(R"([{"bookId":"b","mode":"off","rules":[]},{"bookId":"b","mode":"off","rules":[]}])"),
                at, keys)
                .error(),
            "Writing link preferences need a unique owning book ID.");
  // The list is read whole before its rules are tested.
  EXPECT_EQ(read_writing_links_e(
                parsed(R"([{"bookId":" ","mode":"off","rules":[]},{"bookId":"c","mode":"off"}])"), at, keys)
                .error(),
            "missing field `rules`");
  auto theme = read_world_theme(parsed("null"), json::ValuePath::root().member("theme"), keys);
  // A null theme is a successful read of nothing, so the result and the optional inside it are
  // tested apart.
  ASSERT_TRUE(theme.ok());
  EXPECT_FALSE(theme->has_value());
  EXPECT_TRUE(keys.pointers().empty());
}

// The walk's own lists are read as every list is: room for the array's elements is reserved
// before the first is read, and a list of nulls is refused at its first element.
TEST(WorldWalk, ItsListsReserveRoomAsEveryListDoes) {
  std::string world = R"({"id":"w","name":"n","createdAt":"c","updatedAt":"u")";
  for (const char* key : {"relations", "tracks", "events"}) {
    world += std::string(",\"") + key + "\":[";
    for (int i = 0; i < 5; ++i) {
      if (i) world += ",";
      const std::string id = "\"" + std::to_string(i) + "\"";
      // Records are given as arrays, so a slot's position decides the field. An event holds its id
      // in the second slot, after a null, while relations and tracks begin with it.
      world += std::string(key) == "relations" ? "[" + id + ",\"a\",\"b\",\"k\",null,null]"
               : std::string(key) == "tracks"  ? "[" + id + ",\"T\",null]"
                                               : "[null," + id + ",\"t\",1]";
    }
    world += "]";
  }
  world += "}";
  json::UnknownKeyPointers keys;
  auto read = read_world_from_value(parsed(world).as_object(), json::ValuePath::root(), keys);
  ASSERT_TRUE(read.ok()) << read.error();
  // An exact capacity shows the reservation: a list grown by doubling would end with room for 8
  // after five elements.
  EXPECT_EQ(read->relations.capacity(), 5u);
  EXPECT_EQ(read->tracks.capacity(), 5u);
  EXPECT_EQ(read->events.capacity(), 5u);
  EXPECT_EQ(read->events.back().id, "4");

  std::string nulls = R"({"id":"w","name":"n","createdAt":"c","updatedAt":"u","events":[null)";
  for (int i = 1; i < 200'000; ++i) nulls += ",null";
  nulls += "]}";
  auto refused = read_world_from_value(parsed(nulls).as_object(), json::ValuePath::root(), keys);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "invalid type: null, expected struct WorldEvent");
}

// Members are read in the parsed object's byte order, so the first failure in that order decides,
// and a failing member comes before an absent required key.
TEST(WorldWalk, TheFirstFailingMemberInByteOrderDecides) {
  // In the first case boards fails before wikiPages although it stands later in the text. In the
  // second Zeta sorts first but is only unknown, so the bad blocks decide, ahead of the absent id.
  // In the last both name and updatedAt are absent and name is the one reported.
  const struct {
    const char* world;
    const char* error;
  } cases[] = {
      {R"({"id":"w","name":"n","createdAt":"c","updatedAt":"u","wikiPages":[{"blocks":5}],"boards":[{}]})",
       "missing field `id`"},
      {R"({"wikiPages":[{"blocks":5}],"Zeta":5})", "invalid type: integer `5`, expected a sequence"},
      {R"({"schemaVersion":0})", kUnsupportedWorldSchemaVersion.data()},
      {R"({"id":"w","createdAt":"c"})", "missing field `name`"},
  };
  for (const auto& c : cases) {
    json::UnknownKeyPointers keys;
    auto read = read_world_from_value(parsed(c.world).as_object(), json::ValuePath::root(), keys);
    ASSERT_FALSE(read.ok()) << c.world;
    EXPECT_EQ(read.error(), c.error) << c.world;
  }
}

}  // namespace
}  // namespace sorvel::model
