// Drawn maps: the document, its marks, the map creator's settings, the flattened picture, the
// terrain layer and a studio map's parent link.
#include "model/world/maps/drawn_map.hpp"

#include <string>

#include "json/text.hpp"
#include "model/world/maps/drawn_map_checks.hpp"
#include "model/world/world_document.hpp"
#include "tests/records/cases.hpp"

namespace sorvel::model {
namespace {

using testing::value_error;
using testing::value_read;

// Reads the text as a `T` and gives back its compact JSON, so one expected string covers both
// halves of the trip: which spellings the reader takes, and which members the writer leaves out.
// The text has to be one that the reader accepts; refused texts go through `value_error` instead.
template <class T>
std::string written(std::string_view text) {
  return json::write_compact(value_read<T>(text));
}

// The four required members without their braces, so that `doc` can add more before it closes the
// object. `heightIn` is a whole number here, which lets the tests see that the writer turns 11
// into `11.0`.
const std::string kDoc = R"("id":"d","name":"n","widthIn":8.5,"heightIn":11)";
// `more` goes straight behind the last member, so it must be empty or begin with a comma.
std::string doc(const std::string& more) { return "{" + kDoc + more + "}"; }

// What a creator needs besides its version. It has no comma in front or behind, so a row writes
// `"version":1,` before it; a row that leaves it out shows which fault is named first.
const std::string kCreatorRest =
    R"("palette":"p","layers":[],"objectLayers":{},"strokeStyles":{},"labelStyles":{})";
const std::string kUnsupportedCreator(kUnsupportedMapCreatorVersion);
// Many different terrain faults share this answer, so a matching message does not tell which rule
// was broken. A row that expects it therefore has to be sound in everything but the one point it
// is about.
const std::string kTerrainRefused =
    "Invalid or unsupported World building data; the saved original has not been changed.";

// A PNG data address: the signature and a few bytes after it.
const std::string kPreview = "data:image/png;base64,iVBORw0KGgoAAAAAAAAAAA==";

// `body` is the whole JSON value of `terrainV2`, not a list of members, so a row can also pass
// `null` or an array.
std::string terrain(const std::string& body) { return doc(R"(,"terrainV2":)" + body); }

// Each row holds a name, the reader to run, the JSON text and the error it must give; an empty
// error means that the text is read. In the array form three optional places come before the four
// required ones. So `[]` and `[null]` both fail at length 3, where the id is due, and six elements
// fail at length 6, where the height is due. Seven are enough, because the places after them may
// be left off.
TEST(DrawnMaps, TheDocumentReadsItsFourRequiredKeysAndItsParts) {
  testing::run_cases({
      {"the four keys", value_error<StampDocument>, doc(""), ""},
      {"without heightIn", value_error<StampDocument>, R"({"id":"d","name":"n","widthIn":1})",
       "missing field `heightIn`"},
      {"without name and widthIn", value_error<StampDocument>, R"({"id":"d","heightIn":1})",
       "missing field `name`"},
      {"null strokes", value_error<StampDocument>, doc(R"(,"strokes":null)"),
       "invalid type: null, expected a sequence"},
      {"null paper and studio", value_error<StampDocument>, doc(R"(,"paper":null,"studio":null)"), ""},
      // A parsed value keeps the last `studio`, which then lacks its version; the text refuses the key.
      {"studio twice", value_error<StampDocument>, doc(R"(,"studio":null,"studio":{})"),
       "missing field `version`"},
      {"an older terrain key", value_error<StampDocument>, doc(R"(,"terrain":{"cells":[]})"), ""},
      {"widthIn as text", value_error<StampDocument>, R"({"id":"d","name":"n","widthIn":"8","heightIn":1})",
       "invalid type: string \"8\", expected f64"},
      {"empty array", value_error<StampDocument>, "[]",
       "invalid length 3, expected struct StampDocument with 13 elements"},
      {"array of one null", value_error<StampDocument>, "[null]",
       "invalid length 3, expected struct StampDocument with 13 elements"},
      {"array of seven", value_error<StampDocument>, R"([null,null,null,"d","n",8.5,11])", ""},
      {"array of six", value_error<StampDocument>, R"([null,null,null,"d","n",8.5])",
       "invalid length 6, expected struct StampDocument with 13 elements"},
      {"array of fourteen", value_error<StampDocument>,
       R"([null,null,null,"d","n",1,1,null,null,[],[],[],null,1])",
       "invalid length 14, expected fewer elements in array"},
      {"a text for a drawn map", value_error<StampDocument>, R"("d")",
       "invalid type: string \"d\", expected struct StampDocument"},
      {"flattened of three", value_error<StampDocument>, doc(R"(,"flattened":["i","f",1])"),
       "invalid length 3, expected struct Flattened with 4 elements"},
      {"flattened without fingerprint", value_error<StampDocument>,
       doc(R"(,"flattened":{"image":"i","widthPx":1,"heightPx":1})"), "missing field `fingerprint`"},
      {"flattened width 1.0", value_error<StampDocument>,
       doc(R"(,"flattened":{"image":"i","fingerprint":"f","widthPx":1.0,"heightPx":1})"),
       "invalid type: floating point `1.0`, expected u32"},
  });
  // Read from the required members alone. The comparison below shows that parts left out do not
  // come back as nulls or empty lists.
  const StampDocument bare = value_read<StampDocument>(doc(""));
  EXPECT_EQ(json::write_compact(bare), R"({"id":"d","name":"n","widthIn":8.5,"heightIn":11.0})");
  // The three leading nulls stand for optional parts, so the array form and the object form must
  // give equal records.
  EXPECT_EQ(value_read<StampDocument>(R"([null,null,null,"d","n",8.5,11])"), bare);
  // A null `paper` and an empty `stamps` are both dropped on writing, so the result is shorter
  // than the text that was read. The label stays, with its whole-number coordinates written as
  // `1.0` and `2.0`.
  EXPECT_EQ(
      written<StampDocument>(
          doc(R"(,"paper":null,"stamps":[],"labels":[{"id":"l","text":"t","x":1,"y":2}])")),
      R"({"id":"d","name":"n","widthIn":8.5,"heightIn":11.0,"labels":[{"id":"l","text":"t","x":1.0,"y":2.0}]})");
}

// A null is not the same as a member left out: a stroke's `width` and a stamp's `scale` refuse it,
// while a label's `font` takes it. A variant can fail in two ways. -1 and 4294967296, one past the
// largest 32-bit number, are refused as values; 2.0 is refused as a type, although it is whole.
TEST(DrawnMaps, MarksKeepOnlyWhatDiffersFromTheirDefaults) {
  testing::run_cases({
      {"stroke of points as objects", value_error<MapStroke>,
       R"({"id":"s","kind":"k","points":[{"x":1,"y":2}]})",
       "invalid type: map, expected an array of length 2"},
      {"stroke point of one", value_error<MapStroke>, R"({"id":"s","kind":"k","points":[[1]]})",
       "invalid length 1, expected an array of length 2"},
      {"stroke point of three", value_error<MapStroke>, R"({"id":"s","kind":"k","points":[[1,2,3]]})",
       "invalid length 3, expected fewer elements in array"},
      {"stroke without kind and points", value_error<MapStroke>, R"({"id":"s"})", "missing field `kind`"},
      {"stroke of two", value_error<MapStroke>, R"(["s","k"])",
       "invalid length 2, expected struct MapStroke with 5 elements"},
      {"stroke null width", value_error<MapStroke>, R"({"id":"s","kind":"k","points":[],"width":null})",
       "invalid type: null, expected f64"},
      {"stroke closed as a number", value_error<MapStroke>, R"({"id":"s","kind":"k","points":[],"closed":1})",
       "invalid type: integer `1`, expected a boolean"},
      {"stamp of three", value_error<MapStamp>, R"(["s","t",1])",
       "invalid length 3, expected struct MapStamp with 7 elements"},
      {"stamp variant -1", value_error<MapStamp>, R"({"id":"s","style":"t","x":0,"y":0,"variant":-1})",
       "invalid value: integer `-1`, expected u32"},
      {"stamp variant past 32 bits", value_error<MapStamp>,
       R"({"id":"s","style":"t","x":0,"y":0,"variant":4294967296})",
       "invalid value: integer `4294967296`, expected u32"},
      {"stamp variant 2.0", value_error<MapStamp>, R"({"id":"s","style":"t","x":0,"y":0,"variant":2.0})",
       "invalid type: floating point `2.0`, expected u32"},
      {"stamp null scale", value_error<MapStamp>, R"({"id":"s","style":"t","x":0,"y":0,"scale":null})",
       "invalid type: null, expected f64"},
  });
  // An empty `points` is still written, unlike a document's empty `stamps`: it is a required
  // member of a stroke, and the text could not be read back without it.
  EXPECT_EQ(written<MapStroke>(R"({"id":"s","kind":"k","points":[]})"),
            R"({"id":"s","kind":"k","points":[]})");
  // The array form takes id, kind, points, width and closed in this order, and the writer turns it
  // into the object form.
  EXPECT_EQ(written<MapStroke>(R"(["s","k",[[1,2]],2.5,true])"),
            R"({"id":"s","kind":"k","points":[[1.0,2.0]],"width":2.5,"closed":true})");
  // Four places are enough for a stamp, as the other three have defaults. The row with three
  // elements above fails because `y` has the fourth place.
  EXPECT_EQ(written<MapStamp>(R"(["s","t",3,4])"), R"({"id":"s","style":"t","x":3.0,"y":4.0})");
  // The three members are given, yet equal their defaults and disappear. Negative zero goes with
  // them: -0.0 compares equal to 0.0, so a comparison by value drops it where one by sign or by
  // text would keep it.
  EXPECT_EQ(
      written<MapStamp>(R"({"id":"s","style":"t","x":0,"y":0,"scale":1.0,"rotation":-0.0,"variant":0})"),
      R"({"id":"s","style":"t","x":0.0,"y":0.0})");
  // A stamp's scale defaults to 1, so a scale of 0 has to be written. If the writer dropped zeros
  // here, the stamp would come back with a scale of 1.
  EXPECT_EQ(written<MapStamp>(R"({"id":"s","style":"t","x":0,"y":0,"scale":0,"variant":2})"),
            R"({"id":"s","style":"t","x":0.0,"y":0.0,"scale":0.0,"variant":2})");
  EXPECT_EQ(written<MapLabel>(R"(["l","t",1,2])"), R"({"id":"l","text":"t","x":1.0,"y":2.0})");
  // For a label, zero is what gets left out for both `size` and `curve`, the opposite of a stamp's
  // scale. Each default therefore belongs to its own member and cannot be replaced by one rule for
  // all numbers.
  EXPECT_EQ(written<MapLabel>(R"({"id":"l","text":"t","x":1,"y":2,"size":0,"curve":0,"font":null})"),
            R"({"id":"l","text":"t","x":1.0,"y":2.0})");
}

// The version is judged when it is read, before missing members are reported: `"version":2` alone
// gives the unsupported message and not a missing `palette`. It must be a whole number first, so
// `"1"` and 1.5 get type errors. When several members are missing, the first one in the record's
// order is named, which is `objectLayers` before `strokeStyles`.
TEST(DrawnMaps, TheMapCreatorReadsVersionOneOnly) {
  // Sets the members inside a `creator` object of a sound drawn map, so these rows see the error
  // as it comes out of the document's reader. The rows that read `MapCreatorSettings` directly use
  // the array form.
  const auto creator = [](const std::string& members) { return doc(R"(,"creator":{)" + members + "}"); };
  testing::run_cases({
      {"version 1", value_error<StampDocument>, creator(R"("version":1,)" + kCreatorRest), ""},
      {"version 0", value_error<StampDocument>, creator(R"("version":0,)" + kCreatorRest),
       kUnsupportedCreator},
      {"version 2 and nothing else", value_error<StampDocument>, creator(R"("version":2)"),
       kUnsupportedCreator},
      {"version as text", value_error<StampDocument>, creator(R"("version":"1",)" + kCreatorRest),
       "invalid type: string \"1\", expected u32"},
      {"version 1.5", value_error<StampDocument>, creator(R"("version":1.5,)" + kCreatorRest),
       "invalid type: floating point `1.5`, expected u32"},
      {"no labelStyles", value_error<StampDocument>,
       creator(R"("version":1,"palette":"p","layers":[],"objectLayers":{},"strokeStyles":{})"),
       "missing field `labelStyles`"},
      {"no objectLayers and strokeStyles", value_error<StampDocument>,
       creator(R"("version":1,"palette":"p","layers":[],"labelStyles":{})"), "missing field `objectLayers`"},
      {"positional version 2 with nothing else", value_error<MapCreatorSettings>, "[2]", kUnsupportedCreator},
      {"positional of five", value_error<MapCreatorSettings>, R"([1,"p",[],{},{}])",
       "invalid length 5, expected struct MapCreatorSettings with 6 elements"},
      {"empty positional", value_error<MapCreatorSettings>, "[]",
       "invalid length 0, expected struct MapCreatorSettings with 6 elements"},
      {"layer of three", value_error<MapCreatorSettings>, R"([1,"p",[["k","n",true]],{},{},{}])",
       "invalid length 3, expected struct MapCreatorLayer with 4 elements"},
      {"layer without locked", value_error<MapCreatorSettings>,
       R"([1,"p",[{"id":"k","name":"n","visible":true}],{},{},{}])", "missing field `locked`"},
      {"objectLayers as a list", value_error<MapCreatorSettings>, R"([1,"p",[],[],{},{}])",
       "invalid type: sequence, expected a map"},
      {"null in objectLayers", value_error<MapCreatorSettings>, R"([1,"p",[],{"s":null},{},{}])",
       "invalid type: null, expected a string"},
      {"null label style", value_error<MapCreatorSettings>, R"([1,"p",[],{},{},{"l":null}])",
       "invalid type: null, expected struct MapCreatorLabelStyle"},
      {"label color twice", value_error<MapCreatorLabelStyle>, R"({"role":null,"role":"t"})", ""},
  });
  // A palette refused before the version is seen answers first on the text road.
  EXPECT_EQ(testing::text_error<StampDocument>(creator(R"("palette":3,"version":2)")),
            "invalid type: integer `3`, expected a string at line 1 column 71");
  // One layer is an object and the other an array, and both have the id `k`, so the reader does
  // not refuse a repeated layer id. The styles mix the two forms as well; `[]` as a label style
  // means that all its members are left out.
  const auto settings = value_read<MapCreatorSettings>(
      R"([1,"p",[{"id":"k","name":"a","visible":true,"locked":false},["k","b",false,true]],{"s":"k"},)"
      R"({"river":{},"coast":[true]},{"l":{"halo":true},"m":[]}])");
  EXPECT_EQ(settings.layers.size(), 2u);
  // The styles are written in key order, `coast` before `river`, though they were read the other
  // way round, while the layers keep the order they were given. An empty style is written as `{}`,
  // so its key is not lost.
  EXPECT_EQ(json::write_compact(settings),
            R"({"version":1,"palette":"p","layers":[{"id":"k","name":"a","visible":true,"locked":false},)"
            R"({"id":"k","name":"b","visible":false,"locked":true}],"objectLayers":{"s":"k"},)"
            R"("strokeStyles":{"coast":{"fill":true},"river":{}},"labelStyles":{"l":{"halo":true},"m":{}}})");
}

// The smallest acceptable terrain data, with `extra` members (each followed by a comma) in front.
std::string terrain_data(const std::string& extra = "") {
  // `extra` stands before the first member, so it has to end in its own comma. The field is 20 by
  // 20 with a single height and a single biome, and it is accepted, so the two lists need not hold
  // an entry for each cell. They must agree in length with each other, though.
  return "{" + extra + R"("version":2,"width":20,"depth":20,"h":[0],"b":[0]})";
}

// Terrain data with one acceptable custom biome that also holds a member `key`, which the biome
// rule does not name.
std::string biome_with_member(const std::string& key) {
  const std::string decoration = R"({"type":"pine","density":0.5,"size":1,"tint":"#00aa00"})";
  // The added member comes last in the biome, and the whole text ends in a comma as `terrain_data`
  // needs. `key` is set between quotes without escaping, so it must hold no quote or backslash.
  // With `note` the biome passes, which shows that the key of 5,000 bytes is refused for its
  // length and not for being unknown.
  return terrain_data(R"("customBiomes":[{"name":"Moor","image":"data:image/png;base64,AAAA","tile":")" +
                      std::string(9'216, 'A') + R"(","colour":"#336699","interior":)" + decoration +
                      R"(,"edge":)" + decoration + ",\"" + key + "\":1}],");
}

// The terrain checks run wherever a World is read: from its file's text or bytes, from a parsed
// value (a save from the window) and from one borrowed. Each row breaks one rule of the height
// field or of the size walk of the data.
TEST(DrawnMaps, EveryWorldReadRunsTheTerrainChecks) {
  // Everything around `data` is sound: a World with one drawn map, whose terrain record has
  // version 1. A refusal therefore comes from the data of the row.
  const auto world = [](const std::string& data) {
    return R"({"schemaVersion":37,"id":"w","name":"W","createdAt":"c","updatedAt":"u","drawnMaps":[)" +
           terrain(R"({"version":1,"data":)" + data + "}") + "]}";
  };
  // Accepted and refused rows lie side by side to fix a limit. A width of 20 passes and 19 does
  // not. Biome 14 is refused because the 14 built-in ones count from 0 and end at 13. Two heights
  // with one biome fail because the lists differ in length.
  const struct {
    const char* name;
    std::string data;
    bool accepted;
  } rows[] = {
      {"the smallest field", terrain_data(), true},
      {"a width of 19", R"({"version":2,"width":19,"depth":20,"h":[0],"b":[0]})", false},
      {"a height of 8001", R"({"version":2,"width":20,"depth":20,"h":[8001],"b":[0]})", false},
      {"a biome past the 14 built in", R"({"version":2,"width":20,"depth":20,"h":[0],"b":[14]})", false},
      {"fewer biomes than heights", R"({"version":2,"width":20,"depth":20,"h":[0,0],"b":[0]})", false},
      {"origin and extent both",
       terrain_data(R"("geographicOrigin":[0,0,0,0],"geographicExtent":[0,0,1,1],)"), false},
      // Members the height field does not name still pass the walk: keys of at most 4,096 bytes.
      {"a key of 4,096 bytes", terrain_data("\"" + std::string(4'096, 'x') + "\":1,"), true},
      {"a key of 4,097 bytes", terrain_data("\"" + std::string(4'097, 'x') + "\":1,"), false},
      {"a custom biome with a member of its own", biome_with_member("note"), true},
      {"a custom biome with a key of 5,000 bytes", biome_with_member(std::string(5'000, 'x')), false},
  };
  for (const auto& row : rows) {
    const std::string text = world(row.data);
    const auto from_text = world_from_json_text(text);
    const auto from_bytes = world_from_json_bytes(text);
    auto parsed = json::parse(text);
    // An assertion and not an expectation: the two reads below use the parsed value, so the test
    // has to end here if there is none.
    ASSERT_TRUE(parsed) << row.name;
    // The borrowed read must come before the owned one. The next line moves the value out of
    // `parsed`, and a borrowed read after that would look at what the move left behind.
    const auto borrowed = deserialize_world_value_ref(*parsed);
    const auto owned = deserialize_world_value(std::move(*parsed));
    // The four results have one type, so a single loop can hold every road to the same answer. A
    // road that skipped the terrain checks would show up here as accepting a row marked false.
    for (const auto* read : {&from_text, &from_bytes, &borrowed, &owned}) {
      EXPECT_EQ(static_cast<bool>(*read), row.accepted) << row.name;
      if (!*read) {
        // Searches for the message instead of comparing the whole error, so words that a reader
        // puts around it make no difference.
        EXPECT_NE(read->error().find(kTerrainRefused), std::string::npos)
            << row.name << ": " << read->error();
      }
    }
  }
}

// A World put together in memory reaches the size guard without a reader; the guard checks each
// terrain before it adds up the sizes.
TEST(DrawnMaps, TheSizeGuardChecksEachTerrainFirst) {
  // Puts the parsed data straight into the record, past the readers that would have refused it, so
  // the fault is left for the guard to find. An empty result means that the guard let the World
  // pass.
  const auto guard = [](const std::string& data) {
    World world;
    StampDocument drawn = value_read<StampDocument>(doc(""));
    auto parsed = json::parse(data);
    EXPECT_TRUE(parsed);
    drawn.terrain_v2 = TerrainV2{1, std::move(*parsed), std::nullopt};
    world.drawn_maps.push_back(std::move(drawn));
    auto r = world_building_size_guard(world);
    return r ? std::string() : r.error();
  };
  // This call is the control for the next one: the same biome passes with a short key, so the
  // refusal below is due to the key's length.
  EXPECT_EQ(guard(biome_with_member("note")), "");
  EXPECT_EQ(guard(biome_with_member(std::string(5'000, 'x'))), kTerrainRefused);
  EXPECT_EQ(guard(R"({"version":2,"width":19,"depth":20,"h":[0],"b":[0]})"), kTerrainRefused);
}

// The guard adds up every terrain record as compact JSON: 24 MiB in all passes, a byte more is
// refused, and a record its validator refuses is named before the size.
TEST(DrawnMaps, TheSizeGuardCountsEveryRecordUpToItsLimit) {
  const std::string too_large =
      "World building data exceeds the 24 MiB editable limit. Export or remove a map history snapshot "
      "before saving; the previous file remains intact.";
  const auto drawn_with = [](const std::string& data) {
    StampDocument drawn = value_read<StampDocument>(doc(""));
    auto parsed = json::parse(data);
    EXPECT_TRUE(parsed);
    drawn.terrain_v2 = TerrainV2{1, std::move(*parsed), std::nullopt};
    return drawn;
  };
  // Each `x` takes one byte in JSON and needs no escape, so raising `pad` by one makes the record
  // exactly one byte longer. The test relies on this to land on the limit and then one byte past
  // it.
  const auto padded = [&](std::size_t pad) {
    return drawn_with(terrain_data("\"pad\":\"" + std::string(pad, 'x') + "\","));
  };
  // Measures the whole terrain record as compact text. The version and the names of the members
  // count towards the size, not just the data.
  const auto size_of = [](const StampDocument& drawn) {
    std::string text;
    write_terrain_v2(*drawn.terrain_v2, text, false);
    return text.size();
  };
  const auto guard = [](const World& world) {
    auto r = world_building_size_guard(world);
    return r ? std::string() : r.error();
  };
  World world;
  EXPECT_EQ(guard(world), "");
  // 24 × 1,024 × 1,024 is 25,165,824, so each half is 12,582,912 bytes. `padded(0)` measures
  // everything that is not padding, and the difference fills a record up to its half.
  const std::size_t half = 25'165'824 / 2, pad = half - size_of(padded(0));
  // The map in the middle has no terrain and must add nothing. The two halves already use up the
  // limit, so a single byte counted for it would turn this pass into a refusal.
  world.drawn_maps = {padded(pad), value_read<StampDocument>(doc("")), padded(pad)};
  // Proves the padding before the test relies on it. If a record missed its half, the checks below
  // would no longer stand at the limit.
  ASSERT_EQ(size_of(world.drawn_maps[0]), half);
  EXPECT_EQ(guard(world), "");
  world.drawn_maps[2] = padded(pad + 1);
  EXPECT_EQ(guard(world), too_large);
  // The total is already one byte too large when this faulty record joins at the end, and still
  // its own message answers. The guard therefore cannot stop as soon as the running sum passes the
  // limit; it has to look at each record first.
  world.drawn_maps.push_back(drawn_with(R"({"version":2,"width":19,"depth":20,"h":[0],"b":[0]})"));
  EXPECT_EQ(guard(world), kTerrainRefused);
}

TEST(DrawnMaps, TheTerrainIsCheckedAsWorldBuildingData) {
  // 41 arrays around a number are refused and 37 are accepted. The depths between them are not
  // tried, so these rows do not fix the exact limit. Too much nesting has a message of its own,
  // apart from the general refusal.
  std::string deep = "0";
  for (int i = 0; i < 41; ++i) deep = "[" + deep + "]";
  std::string deepest_allowed = "0";
  for (int i = 0; i < 37; ++i) deepest_allowed = "[" + deepest_allowed + "]";
  const std::string data = terrain_data();
  // The record is stricter than the document around it: an array, a further key and a version of
  // 1.0 are all refused. Inside `data` an unknown member such as `x` passes, but `entities` does
  // not. A key repeated in the data is refused too, whereas a label style with `role` given twice
  // is read.
  testing::run_cases({
      {"version, data and preview", value_error<StampDocument>,
       terrain(R"({"version":1,"data":)" + data + R"(,"preview":")" + kPreview + R"("})"), ""},
      {"no preview", value_error<StampDocument>, terrain(R"({"version":1,"data":)" + data + "}"), ""},
      {"null terrain", value_error<StampDocument>, terrain("null"), ""},
      {"empty data", value_error<StampDocument>, terrain(R"({"version":1,"data":{}})"), kTerrainRefused},
      {"null data", value_error<StampDocument>, terrain(R"({"version":1,"data":null})"), kTerrainRefused},
      {"data of another version", value_error<StampDocument>,
       terrain(R"({"version":1,"data":{"version":3,"width":20,"depth":20,"h":[0],"b":[0]}})"),
       kTerrainRefused},
      {"data holding World entities", value_error<StampDocument>,
       terrain(R"({"version":1,"data":)" + terrain_data(R"("entities":[],)") + "}"), kTerrainRefused},
      {"version 2", value_error<StampDocument>, terrain(R"({"version":2,"data":)" + data + "}"),
       kTerrainRefused},
      {"version 1.0", value_error<StampDocument>, terrain(R"({"version":1.0,"data":)" + data + "}"),
       kTerrainRefused},
      {"no data", value_error<StampDocument>, terrain(R"({"version":1})"), kTerrainRefused},
      {"another key", value_error<StampDocument>, terrain(R"({"version":1,"data":)" + data + R"(,"seed":1})"),
       kTerrainRefused},
      {"an array", value_error<StampDocument>, terrain("[1," + data + "]"), kTerrainRefused},
      {"preview a number", value_error<StampDocument>,
       terrain(R"({"version":1,"data":)" + data + R"(,"preview":1})"), kTerrainRefused},
      {"preview not a PNG", value_error<StampDocument>,
       terrain(R"({"version":1,"data":)" + data +
               R"(,"preview":"data:image/png;base64,R0lGODlhAQABAAAAACw="})"),
       kTerrainRefused},
      {"preview a JPEG address", value_error<StampDocument>,
       terrain(R"({"version":1,"data":)" + data +
               R"(,"preview":"data:image/jpeg;base64,iVBORw0KGgoAAAAAAAAAAA=="})"),
       kTerrainRefused},
      {"preview of broken Base64", value_error<StampDocument>,
       terrain(R"({"version":1,"data":)" + data +
               R"(,"preview":"data:image/png;base64,iVBORw0KGgo*AAAAAAAAAA=="})"),
       kTerrainRefused},
      {"data nested too deep", value_error<StampDocument>,
       terrain(R"({"version":1,"data":)" + terrain_data(R"("x":)" + deep + ",") + "}"),
       "World building nesting is too deep"},
      {"data as deep as allowed", value_error<StampDocument>,
       terrain(R"({"version":1,"data":)" + terrain_data(R"("x":)" + deepest_allowed + ",") + "}"), ""},
      {"a repeated key in the data", value_error<StampDocument>,
       terrain(R"({"version":1,"data":)" + terrain_data(R"("a":1,"a":2,)") + "}"),
       "Duplicate or excessive World building keys"},
  });
  // The record's members come in as preview, data, version, and leave as version, data, preview;
  // the members of `data` leave in name order, so `z` moves to the end. Its numbers stay `20` and
  // do not become `20.0`, because the data is held as a JSON value and not read into number
  // fields.
  const auto read = value_read<StampDocument>(terrain(R"({"preview":")" + kPreview + R"(","data":)" +
                                                      terrain_data(R"("z":1,"a":[],)") + R"(,"version":1})"));
  EXPECT_EQ(
      json::write_compact(read),
      R"({"terrainV2":{"version":1,"data":{"a":[],"b":[0],"depth":20,"h":[0],"version":2,"width":20,"z":1},)"
      R"("preview":")" +
          kPreview + R"("},"id":"d","name":"n","widthIn":8.5,"heightIn":11.0})");
  testing::expect_round_trip(read);
}

// The terrain record's own reader and writers: the text keeps version, data, preview; the value
// form orders its keys by name; a preview that is not a text is refused.
TEST(DrawnMaps, TheTerrainReaderAndWritersByName) {
  const std::string text = R"({"version":1,"data":)" + terrain_data() + R"(,"preview":")" + kPreview + "\"}";
  // `check_preview_data` does more than its name says: it reads the whole terrain record and gives
  // back version, data and preview. It also refuses a record without a version, as the loop at the
  // end shows.
  auto read = check_preview_data(json::parse(text).value());
  ASSERT_TRUE(read.ok()) << read.error();
  std::string compact;
  write_terrain_v2(*read, compact, false);
  EXPECT_EQ(compact,
            R"({"version":1,"data":{"b":[0],"depth":20,"h":[0],"version":2,"width":20},"preview":")" +
                kPreview + "\"}");
  // One record has two orders: version, data, preview as text, but data, preview, version as a
  // value. The two forms cannot be compared as text.
  EXPECT_EQ(json::write_compact(terrain_v2_to_value(*read)),
            R"({"data":{"b":[0],"depth":20,"h":[0],"version":2,"width":20},"preview":")" + kPreview +
                R"(","version":1})");
  // Without a preview the key must vanish altogether. If it were written as null, the result would
  // be a text that the reader refuses, which is the first case of the loop below.
  read->preview.reset();
  compact.clear();
  write_terrain_v2(*read, compact, false);
  EXPECT_EQ(compact.find("preview"), std::string::npos) << compact;
  for (const std::string& bad : {R"({"version":1,"data":)" + terrain_data() + R"(,"preview":null})",
                                 R"({"data":)" + terrain_data() + "}"}) {
    auto refused = check_preview_data(json::parse(bad).value());
    ASSERT_FALSE(refused.ok()) << bad;
    EXPECT_EQ(refused.error(), kTerrainRefused) << bad;
  }
}

// Unlike the drawn map, which lets an older `terrain` key go by, this record refuses any key but
// its two and lists the ones it knows. Both are required, and a null does not count as a text.
TEST(DrawnMaps, AStudioMapsParentNamesItsMapAndFeatureOnly) {
  testing::run_cases({
      {"both texts", value_error<MapParent>, R"({"mapId":"m","featureId":"f"})", ""},
      {"a further key", value_error<MapParent>, R"({"mapId":"m","featureId":"f","x":1})",
       "unknown field `x`, expected `mapId` or `featureId`"},
      {"featureId alone", value_error<MapParent>, R"({"featureId":"f"})", "missing field `mapId`"},
      {"mapId alone", value_error<MapParent>, R"({"mapId":"m"})", "missing field `featureId`"},
      {"null mapId", value_error<MapParent>, R"({"mapId":null,"featureId":"f"})",
       "invalid type: null, expected a string"},
      {"array of one", value_error<MapParent>, R"(["m"])",
       "invalid length 1, expected struct MapParent with 2 elements"},
  });
}

// A World of the given drawn maps (JSON array text).
World world_of(const std::string& drawn_maps) {
  // Faulty ids and sizes must get through this read, because the rows below leave them for
  // `validate_world_drawn_maps` to refuse. A reader that enforced those bounds would fail the test
  // here.
  auto w = world_from_json_text(R"({"id":"w","name":"n","createdAt":"c","updatedAt":"u","drawnMaps":)" +
                                drawn_maps + "}");
  EXPECT_TRUE(w.ok()) << (w ? "" : w.error());
  // After a failed read the test is already marked as failed and goes on with an empty World,
  // since there is no value to take.
  return w ? std::move(w).value() : World{};
}

// A studio map of its required keys, in the given generator version.
json::Value studio_value(int generator) {
  // The tests change the generator version later, in the record that was read, so the World check
  // meets a version that no reader has seen.
  auto v = json::parse(R"({"version":1,"generatorVersion":)" + std::to_string(generator) +
                       R"(,"kind":"realm","theme":"vellum","width":8,"height":8,)"
                       R"("recipe":{"seed":"s","size":"small","water":"coast","density":0},"features":[]})");
  return v ? std::move(v).value() : json::Value();
}

// Built from JSON values and not by joining text, so the writer quotes whatever the id and the
// name hold. Without a studio map the member is null, which reads the same as leaving it out.
std::string drawn(const std::string& id, const std::string& name, double width, double height,
                  bool studio = true) {
  return json::write_compact(json::Value(json::Object{{"id", json::Value(id)},
                                                      {"name", json::Value(name)},
                                                      {"widthIn", json::Value(width)},
                                                      {"heightIn", json::Value(height)},
                                                      {"studio", studio ? studio_value(1) : json::Value()}}));
}

std::string check(const World& world) {
  auto r = validate_world_drawn_maps(world);
  return r ? std::string() : r.error();
}

TEST(DrawnMaps, AWorldsDrawnMapsHoldingAStudioMapKeepTheirTitleAndSizeInBounds) {
  const std::string bad(kMapStudioTitleOrSize);
  const std::string four_bytes = "\xF0\x9F\x97\xBA";  // one character of four bytes
  std::string id_256;
  // This makes 1,024 bytes, so the row that accepts the id shows that the limit of 256 counts
  // characters and not bytes. With a blank on either side there are 258 characters and the id is
  // refused, so the blanks are counted too.
  for (int i = 0; i < 256; ++i) id_256 += four_bytes;
  struct Row {
    const char* name;
    std::string maps;
    std::string message;
  };
  const std::vector<Row> rows = {
      {"no studio map, any bounds", "[" + drawn("", "", 40, 0, false) + "]", ""},
      {"an id of three spaces", "[" + drawn("   ", "n", 8, 8) + "]", bad},
      {"an id of 256 characters", "[" + drawn(id_256, "n", 8, 8) + "]", ""},
      {"an id of 257 characters", "[" + drawn(id_256 + "a", "n", 8, 8) + "]", bad},
      {"an id of Unicode white space", "[" + drawn("\xC2\xA0\xE3\x80\x80", "n", 8, 8) + "]", bad},
      {"an id of 256 characters between blanks", "[" + drawn(" " + id_256 + " ", "n", 8, 8) + "]", bad},
      {"a name of 512 characters", "[" + drawn("d", std::string(512, 'n'), 8, 8) + "]", ""},
      {"a name of 513 characters", "[" + drawn("d", std::string(513, 'n'), 8, 8) + "]", bad},
      {"an empty name, width 1, height 20", "[" + drawn("d", "", 1, 20) + "]", ""},
      {"width 0.999", "[" + drawn("d", "n", 0.999, 8) + "]", bad},
      {"height 20.0001", "[" + drawn("d", "n", 8, 20.0001) + "]", bad},
      {"a sound map, then a faulty one", "[" + drawn("d", "n", 8, 8) + "," + drawn("e", "n", 0, 8) + "]",
       bad},
  };
  for (const Row& row : rows) EXPECT_EQ(check(world_of(row.maps)), row.message) << row.name;
  // The studio map check runs after the drawn map's own bounds, and answers with its message.
  World held = world_of("[" + drawn("d", "n", 8, 8) + "]");
  held.drawn_maps[0].studio->generator_version = 2;
  EXPECT_EQ(check(held), std::string(kUnsupportedMapStudioVersion));
  held.drawn_maps[0].width_in = 0;
  EXPECT_EQ(check(held), bad);
  // The first faulty map answers, whichever rule it breaks.
  World two = world_of("[" + drawn("d", "n", 8, 8) + "," + drawn("e", "n", 0, 8) + "]");
  // The two maps have faults of different kinds, and the first map's studio fault answers. The
  // check therefore takes one map through all its rules before the next; a pass over all sizes
  // first would have answered with `bad`.
  two.drawn_maps[0].studio->generator_version = 2;
  EXPECT_EQ(check(two), std::string(kUnsupportedMapStudioVersion));
}

TEST(DrawnMaps, TheWorldBuildingGuardComesFirstAndCountsTerrainsWithTheWorldBuildingData) {
  World world = world_of("[" + drawn("d", "n", 8, 8) + "]");
  // 12,000,000 characters are well below the limit of 25,165,824 bytes, so the World passes while
  // this table is the only large part.
  world.world_building.emplace().entry_table =
      json::Value(json::Object{{"a", json::Value(std::string(12'000'000, 'a'))}});
  EXPECT_EQ(check(world), "");
  TerrainV2 terrain;
  // On its own this terrain would fit as well. Together the two paddings make 25,200,000 bytes,
  // 34,176 past the limit, so the refusal below needs a sum that counts both parts.
  terrain.data = *json::parse(terrain_data(R"("pad":")" + std::string(13'200'000, 't') + R"(",)"));
  world.drawn_maps[0].terrain_v2 = terrain;
  world.drawn_maps[0].width_in = 0;  // a fault the guard's refusal comes before
  EXPECT_EQ(check(world), std::string(kWorldBuildingTooLarge));
  // The World is still too large, yet the answer changes to the one for invalid data: a record is
  // checked before its size matters.
  world.drawn_maps[0].terrain_v2->preview = "data:image/png;base64,R0lGODlhAQABAAAAACw=";
  EXPECT_EQ(check(world),
            "Invalid or unsupported World building data; the saved original has not been changed.");
  world.drawn_maps[0].terrain_v2.reset();
  // `emplace` replaces the whole World building record, so the large table goes with it. With the
  // terrain gone too, the blank archived id is what the guard has left to refuse.
  world.world_building.emplace().archived_entity_ids = {" "};
  EXPECT_EQ(check(world),
            "Invalid or unsupported World building data; the saved original has not been changed.");
  // Now the guard finds nothing, and the zero width set earlier is reached at last. This shows
  // that the guard's refusals were hiding a fault that had been there all along.
  world.world_building.reset();
  EXPECT_EQ(check(world), std::string(kMapStudioTitleOrSize));
}

}  // namespace
}  // namespace sorvel::model
