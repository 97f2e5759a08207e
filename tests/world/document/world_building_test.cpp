// The World-building data: the guard's limits at their edges on the value road, the sections'
// shapes and checks, the written form, and the story atlas's records and limits.
#include "model/world/building/world_building.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "json/record.hpp"
#include "json/text.hpp"
#include "model/world/building/world_building_copy.hpp"
#include "model/world/maps/story_atlas.hpp"
#include "model/world/world_document.hpp"
#include "src/domain/world_building/story_atlas_check.hpp"

namespace sorvel::model {
namespace {

// A text that does not parse marks the test as failed but does not stop it; the caller then goes
// on with a default value.
json::Value parsed(std::string_view text) {
  auto v = json::parse(text);
  EXPECT_TRUE(v.ok()) << text;
  return v ? std::move(v).value() : json::Value();
}

// Folds the result into one string, empty when the object is accepted and the error message
// otherwise, so a table row can state either outcome as plain text.
std::string read_data(const json::Value& value) {
  auto r = check_world_building_object(value);
  return r ? std::string() : r.error();
}
std::string read(const std::string& text) { return read_data(parsed(text)); }

// Completes an object built in code with the version the check asks for. This is the way in for
// numbers such as NaN, which `parsed` could not produce from JSON text.
json::Value with_version(json::Object o) {
  o.insert_or_assign("version", json::Value(std::uint64_t{1}));
  return json::Value(std::move(o));
}

// Each limit is tried at the last size that passes and the first that fails, and the exact message
// is compared, so a refusal for another reason does not count as a pass.
TEST(WorldBuilding, TheGuardsLimitsAtTheirEdges) {
  const std::string keys(kWorldBuildingKeys), large(kWorldBuildingArrayTooLarge),
      non_finite(kWorldBuildingNonFinite);
  // The count constructor fills the array with default values, so nothing but the length can be at
  // fault: 1,000,000 elements pass and 1,000,001 do not.
  EXPECT_EQ(check_world_building_limits(json::Value(json::Array(1'000'000))).ok(), true);
  EXPECT_EQ(check_world_building_limits(json::Value(json::Array(1'000'001))).error(), large);
  // What lies inside an element is judged before the count of the array that holds it.
  json::Array deep_last(1'000'001);
  // This array breaks two rules at once, being one element too long and holding a NaN. The NaN
  // sits in the very last place, so the expected answer also shows that the elements are visited
  // to the end before the length is judged.
  deep_last.back() = json::Value(std::nan(""));
  EXPECT_EQ(check_world_building_limits(json::Value(std::move(deep_last))).error(), non_finite);

  // The names k0 to k99999 are all different, so none of them merge and the object has exactly
  // 100,000 members. Adding `k-last` to the same list makes 100,001, the first count refused.
  std::vector<json::Member> members;
  for (int i = 0; i < 100'000; ++i) members.emplace_back("k" + std::to_string(i), json::Value());
  EXPECT_TRUE(check_world_building_limits(json::Value(json::Object::from_members(members))).ok());
  members.emplace_back("k-last", json::Value());
  EXPECT_EQ(check_world_building_limits(json::Value(json::Object::from_members(members))).error(), keys);

  for (double d :
       {std::nan(""), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()})
    EXPECT_EQ(read_data(with_version({{"entryTable", json::Value(json::Object{{"a", json::Value(d)}})}})),
              non_finite);
  // The smallest signed and the largest unsigned 64-bit integer, -2^63 and 2^64 - 1, both pass:
  // the guard on numbers is about finiteness, not about integer size.
  EXPECT_EQ(read(R"({"version":1,"entryTable":{"a":-9223372036854775808,"b":18446744073709551615}})"), "");
  // A key given twice in one object, even with equal values.
  EXPECT_EQ(world_from_json_text(R"({"id":"i","name":"n","createdAt":"c","updatedAt":"u",)"
                                 R"("worldBuilding":{"version":1,"version":1}})")
                .error()
                .rfind(keys + " at line 1", 0),
            0u);
}

TEST(WorldBuilding, SectionsAreReadByTheirShapesAndChecked) {
  const std::string refused(kWorldBuildingRefused);
  // Numbers the ids so that they never clash and the count alone decides: `languages(2)` holds the
  // ids `l0` and `l1`.
  auto languages = [](int n) {
    std::string out = R"({"version":1,"languages":[)";
    for (int i = 0; i < n; ++i)
      out += (i ? "," : "") + std::string(R"({"id":"l)") + std::to_string(i) + "\"}";
    return out + "]}";
  };
  // `extra` lands after the closing bracket of entry `e`, still inside `accountsByEntry`, so it
  // can add a second entry. With one account and `,"f":[{"id":"a0"}]` the id `a0` stands once
  // under `e` and once under `f`.
  auto accounts = [](int n, const std::string& extra) {
    std::string out = R"({"version":1,"accountsByEntry":{"e":[)";
    for (int i = 0; i < n; ++i)
      out += (i ? "," : "") + std::string(R"({"id":"a)") + std::to_string(i) + "\"}";
    return out + "]" + extra + "}}";
  };
  // Ids at the edge of the byte limit: 200 is the longest accepted, 201 the first refused.
  const std::string id200(200, 'i'), id201(201, 'i');
  struct Row {
    const char* name;
    std::string input;
    std::string message;
  };
  // An empty message means the input is accepted. Ids need to be unique only within their own
  // holder: an account id may return under another entry and a lexeme id in another language, but
  // not twice in the same list. A null story atlas is answered by the type message of its reader,
  // while a null entry table or graph layout gets the general refusal.
  const std::vector<Row> rows = {
      {"20 languages", languages(20), ""},
      {"21 languages", languages(21), refused},
      {"500 accounts of one entry", accounts(500, ""), ""},
      {"501 accounts of one entry", accounts(501, ""), refused},
      {"one account id under two entries", accounts(1, R"(,"f":[{"id":"a0"}])"), ""},
      {"two accounts of one id", R"({"version":1,"accountsByEntry":{"e":[{"id":"a"},{"id":"a"}]}})", refused},
      {"8 source ids",
       R"({"version":1,"accountsByEntry":{"e":[{"id":"a","sourceIds":["1","2","3","4","5","6","7","8"]}]}})",
       ""},
      {"9 source ids",
       R"({"version":1,"accountsByEntry":{"e":[{"id":"a","sourceIds":["1","2","3","4","5","6","7","8","9"]}]}})",
       refused},
      {"an id of 200 bytes", R"({"version":1,"archivedEntityIds":[")" + id200 + "\"]}", ""},
      {"an id of 201 bytes", R"({"version":1,"archivedEntityIds":[")" + id201 + "\"]}", refused},
      {"an account of a blank id", R"({"version":1,"accountsByEntry":{"e":[{"id":"  "}]}})", refused},
      {"accounts under a blank entry", R"({"version":1,"accountsByEntry":{" ":[]}})", refused},
      {"a lexeme id twice in a language",
       R"({"version":1,"languages":[{"id":"l","lexemes":[{"id":"x"},{"id":"x"}]}]})", refused},
      {"one lexeme id in two languages",
       R"({"version":1,"languages":[{"id":"l","lexemes":[{"id":"x"}]},{"id":"m","lexemes":[{"id":"x"}]}]})",
       ""},
      {"a null story atlas", R"({"version":1,"storyAtlas":null})",
       "invalid type: null, expected struct StoryAtlas"},
      {"a null entry table", R"({"version":1,"entryTable":null})", refused},
      {"a null graph layout", R"({"version":1,"graphLayout":null})", refused},
      {"graph points of one id",
       R"({"version":1,"graphLayout":[{"id":"a","x":0,"y":0},{"id":"a","x":1,"y":1}]})", refused},
      {"a graph point without y", R"({"version":1,"graphLayout":[{"id":"a","x":0}]})", refused},
      {"version 2", R"({"version":2})", refused},
      {"version as text", R"({"version":"1"})", refused},
      {"a list for the object", R"([1])", refused},
  };
  for (const Row& row : rows) EXPECT_EQ(read(row.input), row.message) << row.name;
}

// Two written forms are compared. The direct writer puts the sections in a fixed order of its own,
// starting with `storyAtlas` and `version`; the value form has its sections in name order. Objects
// nested inside the sections come out sorted in both.
TEST(WorldBuilding, WrittenInItsOrderWithKeptObjectsSorted) {
  auto only_version = check_world_building_object(parsed(R"({"version":1})"));
  ASSERT_TRUE(only_version.ok()) << only_version.error();
  // Sections that are not given leave the record equal to a default one, and the writer below then
  // leaves them out.
  EXPECT_TRUE(*only_version == WorldBuilding{});
  std::string compact;
  write_world_building(*only_version, compact, false);
  EXPECT_EQ(compact, R"({"version":1})");

  // The members are given out of order at several depths, `z` before `a`, `y` before `b` and `q`
  // before `b`, so a writer that kept the input order would be noticed. The empty list under `q`
  // and the empty atlas must survive, since they were given.
  auto data = check_world_building_object(
      parsed(R"({"archivedEntityIds":["e"],"entryTable":{"z":1,"a":{"y":2,"b":3}},"version":1,)"
             R"("storyAtlas":{},"accountsByEntry":{"q":[],"b":[{"id":"x"}]}})"));
  ASSERT_TRUE(data.ok()) << data.error();
  // The buffer is reused, so it is emptied to keep the first text out of the next comparison.
  compact.clear();
  write_world_building(*data, compact, false);
  EXPECT_EQ(compact, R"({"storyAtlas":{},"version":1,"accountsByEntry":{"b":[{"id":"x"}],"q":[]},)"
                     R"("entryTable":{"a":{"b":3,"y":2},"z":1},"archivedEntityIds":["e"]})");
  EXPECT_EQ(json::write_compact(world_building_to_value(*data)),
            R"({"accountsByEntry":{"b":[{"id":"x"}],"q":[]},"archivedEntityIds":["e"],)"
            R"("entryTable":{"a":{"b":3,"y":2},"z":1},"storyAtlas":{},"version":1})");
  // The value form reads back as the same record.
  auto again = check_world_building_object(world_building_to_value(*data));
  ASSERT_TRUE(again.ok()) << again.error();
  EXPECT_TRUE(*again == *data);
}

// The level a conversion starts at counts: a container one level above the limit may be empty
// only, and the converted value keeps its members in name order.
TEST(WorldBuilding, TheGuardedConversionStartsAtTheGivenLevel) {
  // The element of `[0]` would stand one level below its array, at 41, and is refused there just
  // as the bare `1` started at 41 is. An empty array at 40 has nothing deeper and passes.
  EXPECT_TRUE(visit_world_building_value(parsed("[]"), 40).ok());
  auto deep = visit_world_building_value(parsed("[0]"), 40);
  ASSERT_FALSE(deep.ok());
  EXPECT_EQ(deep.error(), kWorldBuildingTooDeep);
  EXPECT_EQ(visit_world_building_value(parsed("1"), 41).error(), kWorldBuildingTooDeep);
  auto sorted = visit_world_building_value(parsed(R"({"b":1,"a":[2]})"), 0);
  ASSERT_TRUE(sorted.ok()) << sorted.error();
  EXPECT_EQ(json::write_compact(*sorted), R"({"a":[2],"b":1})");
}

TEST(WorldBuilding, TheEnvelopeAndObjectListChecks) {
  const std::string refused(kWorldBuildingRefused);
  // The keys the envelope may hold. They are matched by exact case, so `Data` is refused below.
  constexpr std::string_view names[] = {"version", "data"};
  // `data` may be missing or null, whereas `version` is required and has to be the integer 1:
  // `1.0` and `"1"` are both refused.
  for (const char* ok : {R"({"version":1})", R"({"version":1,"data":null})"})
    EXPECT_TRUE(check_versioned_object(parsed(ok), names).ok()) << ok;
  for (const char* bad : {R"({"data":1})", R"({"version":1.0})", R"({"version":"1"})", R"({"version":2})",
                          R"({"version":1,"Data":1})", R"([1])"}) {
    auto r = check_versioned_object(parsed(bad), names);
    // The assertion leaves the test here, so the error is not read from a result that succeeded.
    ASSERT_FALSE(r.ok()) << bad;
    EXPECT_EQ(r.error(), refused) << bad;
  }
  // A null pointer stands for a list that was not given and yields an empty one; a JSON null,
  // tried below, is a value of the wrong type and is refused. The second argument is the largest
  // count allowed, so two objects pass and three do not.
  EXPECT_EQ(check_object_list(nullptr, 2).value().size(), 0u);
  const json::Value two = parsed(R"([{},{"a":1}])");
  EXPECT_EQ(check_object_list(&two, 2).value().size(), 2u);
  for (const char* bad : {"null", "[{},{},{}]", "[{},1]", "{}"}) {
    // Held in a variable because the check takes its address.
    const json::Value v = parsed(bad);
    auto r = check_object_list(&v, 2);
    ASSERT_FALSE(r.ok()) << bad;
    EXPECT_EQ(r.error(), refused) << bad;
  }
}

// The same records are read from objects and from arrays in field order, then written back as
// objects. Error texts are compared word for word, so a change of wording fails here too.
TEST(StoryAtlas, RecordsReadByKeyAndByPositionAndAreWrittenInOrder) {
  auto empty = deserialize_story_atlas_value(parsed("{}"));
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ(write_story_atlas_json(*empty), "{}");
  // Trailing lists may be left off an atlas given as an array, down to none at all; a fourth
  // element is one too many.
  for (const char* positional : {"[]", "[[]]", "[[],[]]", "[[],[],[]]"})
    EXPECT_TRUE(deserialize_story_atlas_value(parsed(positional)).ok()) << positional;
  EXPECT_EQ(deserialize_story_atlas_value(parsed("[[],[],[],[]]")).error(),
            "invalid length 4, expected fewer elements in array");
  EXPECT_EQ(deserialize_story_atlas_value(parsed(R"({"routes":[],"x":1})")).error(),
            "unknown field `x`, expected one of `routes`, `seasons`, `weather`");

  auto shortcut = deserialize_route_choice_value(
      parsed(R"({"map":"m1","character":"c1","from":"p1","to":"p2","choice":"shortcut","shortcut":3})"));
  ASSERT_TRUE(shortcut.ok());
  EXPECT_EQ(write_route_choice_json(*shortcut),
            R"({"map":"m1","character":"c1","from":"p1","to":"p2","choice":"shortcut","shortcut":3})");
  // The six positions are map, character, from, to, choice and shortcut. A null in the last reads
  // as no shortcut, and the written form then omits the key.
  auto itinerary = deserialize_route_choice_value(parsed(R"(["m1","c1","p1","p2","itinerary:i1",null])"));
  ASSERT_TRUE(itinerary.ok());
  EXPECT_FALSE(itinerary->shortcut.has_value());
  EXPECT_EQ(write_route_choice_json(*itinerary),
            R"({"map":"m1","character":"c1","from":"p1","to":"p2","choice":"itinerary:i1"})");
  // 4294967296 is 2^32, one more than a 32-bit unsigned integer can hold.
  EXPECT_EQ(deserialize_route_choice_value(parsed(R"(["m","c","a","b","shortcut",4294967296])")).error(),
            "invalid value: integer `4294967296`, expected u32");
  EXPECT_EQ(deserialize_route_choice_value(parsed(R"(["m","c","a","b","shortcut",1,2])")).error(),
            "invalid length 7, expected fewer elements in array");
  EXPECT_EQ(deserialize_season_value(parsed(R"("autumn")")).value(), Season::autumn);
  EXPECT_EQ(deserialize_weather_value(parsed(R"("hail")")).error(),
            "unknown variant `hail`, expected one of `clear`, `rain`, `storm`, `snow`");
  // Both forms may be mixed within one list: the first element is positional, the second keyed.
  auto seasons =
      read_month_season_list_value(parsed(R"([["Thaw","spring"],{"month":"M","season":"winter"}])"));
  ASSERT_TRUE(seasons.ok()) << seasons.error();
  EXPECT_EQ(seasons->size(), 2u);
  // Unlike the lists of an atlas, the second element of a month and season pair cannot be left
  // off.
  EXPECT_EQ(read_month_season_list_value(parsed(R"([["Thaw"]])")).error(),
            "invalid length 1, expected struct MonthSeason with 2 elements");
}

// Fixes the character and both places to short valid text, so a row varies only the choice, the
// shortcut and the map.
RouteChoice route(std::string choice, std::optional<std::uint32_t> shortcut, std::string map = "m") {
  return RouteChoice{std::move(map), "c", "a", "b", std::move(choice), shortcut};
}

// The atlases are built in code and handed straight to the check, without a reader in between. It
// answers only yes or no, so each refused row is meant to break a single rule.
TEST(StoryAtlas, TheLimitsOfAStoredAtlas) {
  const std::string three_bytes = "\xE2\x82\xAC";  // one character of three bytes
  // 67 characters of three bytes make 201 bytes. The row that uses this text as a map expects a
  // refusal, which shows that the limit of 200 counts bytes and not characters.
  std::string sixty_seven;
  for (int i = 0; i < 67; ++i) sixty_seven += three_bytes;
  struct Row {
    const char* name;
    StoryAtlas atlas;
    bool fits;
  };
  // The braces of an atlas hold routes, seasons and weather in that order. A choice is either
  // exactly `shortcut` with a number, or `itinerary:` with a non-blank id and no number; the 200
  // bytes are counted after that prefix, so the whole text may have 210. An empty weather place is
  // accepted but a blank one is not. Days run to 2^53 - 1 on both sides of zero, the range in
  // which a double tells neighbouring integers apart.
  const std::vector<Row> rows = {
      {"three empty lists", {}, true},
      {"10,000 routes", {std::vector<RouteChoice>(10'000, route("shortcut", 1)), {}, {}}, true},
      {"10,001 routes", {std::vector<RouteChoice>(10'001, route("shortcut", 1)), {}, {}}, false},
      {"512 seasons", {{}, std::vector<MonthSeason>(512, MonthSeason{"M", Season::winter}), {}}, true},
      {"513 seasons", {{}, std::vector<MonthSeason>(513, MonthSeason{"M", Season::winter}), {}}, false},
      {"10,001 weather overrides",
       {{}, {}, std::vector<WeatherOverride>(10'001, WeatherOverride{"m", "", 0})},
       false},
      {"a shortcut of 1,000,000", {{route("shortcut", 1'000'000)}, {}, {}}, true},
      {"a shortcut of 1,000,001", {{route("shortcut", 1'000'001)}, {}, {}}, false},
      {"a shortcut route without its shortcut", {{route("shortcut", std::nullopt)}, {}, {}}, false},
      {"an itinerary of nothing", {{route("itinerary:", std::nullopt)}, {}, {}}, false},
      {"an itinerary of spaces", {{route("itinerary:   ", std::nullopt)}, {}, {}}, false},
      {"an itinerary of 200 bytes",
       {{route("itinerary:" + std::string(200, 'i'), std::nullopt)}, {}, {}},
       true},
      {"an itinerary of 200 bytes with a shortcut",
       {{route("itinerary:" + std::string(200, 'i'), 1)}, {}, {}},
       false},
      {"Shortcut with a capital", {{route("Shortcut", 1)}, {}, {}}, false},
      {"an itinerary without its colon", {{route("itinerary", std::nullopt)}, {}, {}}, false},
      {"a map of 200 letters", {{route("shortcut", 1, std::string(200, 'm'))}, {}, {}}, true},
      {"a map of 201 letters", {{route("shortcut", 1, std::string(201, 'm'))}, {}, {}}, false},
      {"a map of 67 three-byte characters", {{route("shortcut", 1, sixty_seven)}, {}, {}}, false},
      {"a map of one space", {{route("shortcut", 1, " ")}, {}, {}}, false},
      {"weather of an empty place", {{}, {}, {WeatherOverride{"m", "", 0}}}, true},
      {"weather of a place of one space", {{}, {}, {WeatherOverride{"m", " ", 0}}}, false},
      {"weather on day 2^53 - 1", {{}, {}, {WeatherOverride{"m", "", 9'007'199'254'740'991}}}, true},
      {"weather on day -(2^53 - 1)", {{}, {}, {WeatherOverride{"m", "", -9'007'199'254'740'991}}}, true},
      {"weather on day 2^53", {{}, {}, {WeatherOverride{"m", "", 9'007'199'254'740'992}}}, false},
      {"weather on day -2^53", {{}, {}, {WeatherOverride{"m", "", -9'007'199'254'740'992}}}, false},
      {"a season of a blank month", {{}, {MonthSeason{"\t", Season::spring}}, {}}, false},
  };
  // The row's name is printed with a mismatch, and the remaining rows still run.
  for (const Row& row : rows) EXPECT_EQ(domain::check_story_atlas(row.atlas), row.fits) << row.name;
}

}  // namespace
}  // namespace sorvel::model
