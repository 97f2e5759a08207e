// Faults of the World readers, each on every road: a repeated key, a number no JSON text holds,
// and the keys the model skips.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "json/text.hpp"
#include "model/world/reading/world_value_report.hpp"
#include "model/world/world_document.hpp"

namespace sorvel::model {
namespace {

json::Value parsed(std::string_view text) {
  auto v = json::parse(text);
  EXPECT_TRUE(v.ok()) << (v ? "" : v.error());
  return v ? std::move(v).value() : json::Value();
}

std::string every_value_road(const json::Value& v) {
  auto borrowed = deserialize_world_value_ref(v);
  auto owned = deserialize_world_value(json::Value(v));
  auto argument = world_command_argument(json::Value(json::Object{{"world", v}}), "world");
  json::UnknownKeyPointers unknown;
  auto tracked = deserialize_world_value_e(v, unknown);
  const std::string answer = borrowed ? "ok" : borrowed.error();
  EXPECT_EQ(owned ? "ok" : owned.error(), answer);
  EXPECT_EQ(argument ? "ok" : argument.error(), answer);
  EXPECT_EQ(tracked ? "ok" : tracked.error(), answer);
  return answer;
}

// The text refuses a repeated key; a parsed value holds it once, with its later value, and the
// value roads read that.
TEST(WorldReaderFaults, ARepeatedKeyIsRefusedByTheTextAndKeptLastInAValue) {
  const struct {
    std::string text;
    std::string message;
    std::string from_value;
  } cases[] = {
      {R"({"id":"a","name":"n","createdAt":"c","updatedAt":"u","id":"b"})", "duplicate field `id`", "ok"},
      {R"({"id":"a","name":"n","createdAt":"c","updatedAt":"u","theme":null,"theme":{}})",
       "duplicate field `theme`", "missing field `version`"},
      {R"({"id":"a","name":"n","createdAt":"c","updatedAt":"u","entities":[{"id":"e","kind":"k","name":"x",)"
       R"("name":"y"}]})",
       "duplicate field `name`", "ok"},
      {R"({"id":"a","name":"n","createdAt":"c","updatedAt":"u","changeReviewDrafts":[{"id":"d","worldId":"w",)"
       R"("savedAt":"t","change":{"kind":"birth","kind":"birth","entityId":"e","value":null},"before":null,)"
       R"("after":null,"targetLabel":"l","findings":[],"dismissals":{}}]})",
       "duplicate field `kind`", "ok"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(world_from_json_text(c.text).error().rfind(c.message + " at line 1 column ", 0), 0u) << c.text;
    EXPECT_EQ(every_value_road(parsed(c.text)), c.from_value) << c.text;
  }
  // Repeated keys the record does not know are skipped on both roads; a map keeps the later value.
  const std::string unknown_twice =
      R"({"id":"a","name":"n","createdAt":"c","updatedAt":"u","x":1,"x":2,"layout":{"e":[0,0],"e":[1,1]}})";
  EXPECT_TRUE(world_from_json_text(unknown_twice).ok());
  EXPECT_EQ(every_value_road(parsed(unknown_twice)), "ok");
}

// A value made by a program may hold NaN or an infinity, which no JSON text can; a World holding
// one would never equal itself.
TEST(WorldReaderFaults, NoReaderLetsANonFiniteNumberIn) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  json::Value base = parsed(R"({"id":"a","name":"n","createdAt":"c","updatedAt":"u"})");
  for (double bad : {nan, inf, -inf}) {
    json::Value layout = base;
    layout.as_object()["layout"] =
        json::Value(json::Object{{"e", json::Value(json::Array{json::Value(bad), json::Value(0)})}});
    EXPECT_EQ(every_value_road(layout), "number out of range");
    json::Value map = base;
    map.as_object()["maps"] = parsed(R"([{"id":"m","name":"n","image":"i","pins":[{"id":"p","y":0}]}])");
    json::Value& pin = map.as_object()["maps"].as_array()[0].as_object()["pins"].as_array()[0];
    pin.as_object()["x"] = json::Value(bad);
    EXPECT_EQ(every_value_road(map), "number out of range");
    // A drawn map's terrain data, kept as the value it is, and its studio map's size.
    json::Value drawn = base;
    drawn.as_object()["drawnMaps"] = parsed(R"([{"id":"d","name":"n","widthIn":1,"heightIn":1}])");
    json::Value held = parsed(R"({"version":1,"data":{"sea":0}})");
    held.as_object()["data"].as_object()["sea"] = json::Value(bad);
    drawn.as_object()["drawnMaps"].as_array()[0].as_object()["terrainV2"] = held;
    EXPECT_NE(every_value_road(drawn), "ok");
    json::Value studio =
        parsed(R"({"version":1,"generatorVersion":1,"kind":"realm","theme":"vellum","width":8,)"
               R"("height":6,"recipe":{"seed":"s","size":"small","water":"coast","density":0},)"
               R"("features":[]})");
    studio.as_object()["width"] = json::Value(bad);
    drawn.as_object()["drawnMaps"].as_array()[0].as_object().erase("terrainV2");
    drawn.as_object()["drawnMaps"].as_array()[0].as_object()["studio"] = studio;
    EXPECT_EQ(every_value_road(drawn), "number out of range");
    json::Value moon = base;
    moon.as_object()["calendar"] = parsed(R"({"name":"c","moons":[{"name":"m","cycleDays":3,"offsetDays":0,)"
                                          R"("includeInChronology":false}]})");
    moon.as_object()["calendar"].as_object()["moons"].as_array()[0].as_object()["offsetDays"] =
        json::Value(bad);
    EXPECT_NE(every_value_road(moon), "ok");
  }
  // The text road refuses a number past the range of a double instead of making an infinity.
  EXPECT_EQ(world_from_json_text(
                R"({"id":"a","name":"n","createdAt":"c","updatedAt":"u","layout":{"e":[1e400,0]}})")
                .error(),
            "number out of range at line 1 column 73");
}

// The version gate at its edges gives one answer on every road, in the keyed and the positional
// form: the text adds only its position, the owned reading refuses what the borrowed one does.
TEST(WorldReaderFaults, TheSchemaVersionGateAnswersAlikeOnEveryRoad) {
  const std::string unsupported(kUnsupportedWorldSchemaVersion);
  const struct {
    const char* version;
    std::string message;  // "ok" when it reads
  } cases[] = {
      {"null", "ok"},
      {"1", "ok"},
      {"37", "ok"},
      {"0", unsupported},
      {"38", unsupported},
      {"4294967295", unsupported},
      {"4294967296", "invalid value: integer `4294967296`, expected u32"},
      {"-1", "invalid value: integer `-1`, expected u32"},
      {"37.0", "invalid type: floating point `37.0`, expected u32"},
      {"3.7e1", "invalid type: floating point `37.0`, expected u32"},
      {"\"37\"", "invalid type: string \"37\", expected u32"},
  };
  for (const auto& c : cases) {
    const std::string v = c.version;
    for (const std::string& text :
         {R"({"id":"a","name":"n","createdAt":"c","updatedAt":"u","schemaVersion":)" + v + "}",
          R"([null,null,[],[],null,)" + v + R"(,[],[],[],[],"a","n","c","u"])"}) {
      auto from_text = world_from_json_text(text);
      const std::string text_answer =
          from_text ? "ok" : from_text.error().substr(0, from_text.error().rfind(" at line "));
      EXPECT_EQ(text_answer, c.message) << text;
      EXPECT_EQ(every_value_road(parsed(text)), c.message) << text;
      if (c.message == "ok") {
        const std::optional<std::uint32_t> kept =
            v == "null" ? std::nullopt : std::optional<std::uint32_t>(std::stoul(v));
        EXPECT_EQ(from_text->schema_version, kept) << text;
      }
    }
  }
}

TEST(WorldReaderFaults, TheTrackedReaderReportsTheSkippedKeysAsPointers) {
  const json::Value v = parsed(
      R"({"id":"a","name":"n","createdAt":"c","updatedAt":"u","a~b/c":1,"experimentalBranch":{"id":"x"},)"
      R"("entities":[{"id":"e","kind":"k","name":"x"},{"id":"e2","kind":"k","name":"y","a/b":0,)"
      R"("seriesPresence":{"firstBook":1,"later":true}}]})");
  json::UnknownKeyPointers unknown;
  ASSERT_TRUE(deserialize_world_value_e(v, unknown).ok());
  const std::vector<std::string> expected = {"/a~0b~1c", "/entities/1/a~1b",
                                             "/entities/1/seriesPresence/later", "/experimentalBranch"};
  EXPECT_EQ(unknown.pointers(), expected);
  // A second reading adds nothing new; a failed one keeps what it had collected.
  ASSERT_TRUE(deserialize_world_value_e(v, unknown).ok());
  EXPECT_EQ(unknown.pointers(), expected);
  json::UnknownKeyPointers partial;
  EXPECT_FALSE(deserialize_world_value_e(parsed(R"({"createdAt":"c","zzz":1})"), partial).ok());
  EXPECT_EQ(partial.pointers(), std::vector<std::string>{"/zzz"});
}

// Reader E told where its World lies reports the skipped keys under that place, positional
// elements included.
TEST(WorldReaderFaults, TheTrackedReaderReportsKeysUnderTheWorldsOwnPath) {
  const json::Value v = parsed(
      R"({"id":"a","name":"n","createdAt":"c","updatedAt":"u","zz":1,)"
      R"("events":[{"id":"e","title":"t","day":1},[null,"f","t",2],{"id":"g","title":"t","day":3,"x":0}]})");
  json::UnknownKeyPointers unknown;
  ASSERT_TRUE(deserialize_world_value_e(v, json::ValuePath::root().member("shared").element(1), unknown).ok());
  EXPECT_EQ(unknown.pointers(), (std::vector<std::string>{"/shared/1/events/2/x", "/shared/1/zz"}));
}

// The portable import and the cloud series read the strictly parsed World by the walk: it names
// what this release cannot keep, and a branch copy's own identity is no such field.
TEST(WorldReaderFaults, TheStrictReadingNamesWhatThisReleaseCannotKeep) {
  const std::string head = R"({"id":"a","name":"n","createdAt":"c","updatedAt":"u")";
  auto strictly = [](const std::string& text) -> Result<WorldValueReport> {
    auto value = json::read_strict_json(text);
    if (!value) return std::move(value).take_error();
    return read_world_value(*value);
  };
  auto branch =
      strictly(head + R"(,"experimentalBranch":{"id":"b","name":"B","baseBookId":"k","baseWorldId":"a"}})");
  ASSERT_TRUE(branch.ok()) << branch.error();
  EXPECT_TRUE(branch->unrepresented.empty());

  auto newer = strictly(head + R"(,"Zeta":1,"schemaversion":3,"calendar":{"name":"c","hue":1}})");
  ASSERT_TRUE(newer.ok()) << newer.error();
  EXPECT_EQ(newer->unrepresented, (std::vector<std::string>{"/Zeta", "/calendar/hue", "/schemaversion"}));
  EXPECT_FALSE(newer->world.schema_version.has_value());

  EXPECT_EQ(strictly(head + R"(,"id":"b"})").error().rfind("Duplicate JSON object key at \"/id\"", 0), 0u);
  EXPECT_EQ(strictly(R"({"schemaVersion":0})").error(), std::string(kUnsupportedWorldSchemaVersion));
}

}  // namespace
}  // namespace sorvel::model
