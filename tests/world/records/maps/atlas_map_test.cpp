// Atlas maps, their pins, layers, regions, routes and scale: what each reader refuses, and what
// the writers leave out.
#include "model/world/maps/atlas_map.hpp"

#include <limits>

#include "tests/records/cases.hpp"

namespace sorvel::model {
namespace {

using testing::value_error;
using testing::value_read;

// Reads map records from JSON and compares exact refusals, then writes accepted values back to
// show which members are dropped and in what order the rest appear. Most checks go through a
// parsed value; one test reads JSON text, where messages also carry a line and column. The rule
// for the first permitted book is shared by maps, layers and regions, so its message is kept here
// once and the text test adds only the position. Each test builds its own values, and none depends
// on another having run.
const char* const kFirstBook = "First permitted book must be a positive whole number";

// Reads by way of a parsed value and writes the result compactly, so an expectation shows both
// what was understood and what was kept. The type cannot be deduced from the text and has to be
// named in each call.
template <class T>
std::string written(std::string_view text) {
  return json::write_compact(value_read<T>(text));
}

// A bad value is reported where it is met, before absent fields are considered: a first book of 0
// gives its own message even when the id is absent too. Zero breaks the rule for books, -1 does
// not fit an unsigned number, and 2.0 is of the wrong type although it is whole.
TEST(AtlasMaps, ReadersRefuseWhatTheRecordCannotHold) {
  // Positional maps, pins, layers and regions begin with the optional first book, so an id in
  // front is refused as not being a number. An empty array reports length 1 because that first
  // place may be absent and the id at place 1 is the first required one. The width rows sit on
  // either side of the 32-bit limit: 4294967295 fits and 4294967296 does not.
  testing::run_cases({
      {"map of its three texts", value_error<WorldMap>, R"({"id":"m","name":"","image":""})", ""},
      {"map without image", value_error<WorldMap>, R"({"id":"m","name":"n"})", "missing field `image`"},
      {"first book 0 before a missing id", value_error<WorldMap>, R"({"firstVisibleIn":0})", kFirstBook},
      {"first book -1", value_error<WorldMap>, R"({"id":"m","name":"n","image":"i","firstVisibleIn":-1})",
       "invalid value: integer `-1`, expected u32"},
      {"first book 2.0", value_error<WorldMap>, R"({"id":"m","name":"n","image":"i","firstVisibleIn":2.0})",
       "invalid type: floating point `2.0`, expected u32"},
      {"null pins", value_error<WorldMap>, R"({"id":"m","name":"n","image":"i","pins":null})",
       "invalid type: null, expected a sequence"},
      {"null scale", value_error<WorldMap>, R"({"id":"m","name":"n","image":"i","scaleCalibration":null})",
       ""},
      {"scale of a text", value_error<WorldMap>,
       R"({"id":"m","name":"n","image":"i","scaleCalibration":"s"})",
       "invalid type: string \"s\", expected struct MapScaleCalibration"},
      {"width past 32 bits", value_error<WorldMap>, R"({"id":"m","name":"n","image":"i","width":4294967296})",
       "invalid value: integer `4294967296`, expected u32"},
      {"width 4294967295", value_error<WorldMap>, R"({"id":"m","name":"n","image":"i","width":4294967295})",
       ""},
      {"width 1.5", value_error<WorldMap>, R"({"id":"m","name":"n","image":"i","width":1.5})",
       "invalid type: floating point `1.5`, expected u32"},
      {"map array of its texts", value_error<WorldMap>, R"([null,"m","n","i"])", ""},
      {"map array starting with its id", value_error<WorldMap>, R"(["m","n","i"])",
       "invalid type: string \"m\", expected u32"},
      {"map array of null and two texts", value_error<WorldMap>, R"([null,"m","n"])",
       "invalid length 3, expected struct WorldMap with 11 elements"},
      {"empty map array", value_error<WorldMap>, "[]",
       "invalid length 1, expected struct WorldMap with 11 elements"},
      {"map array of twelve", value_error<WorldMap>, R"([null,"m","n","i",0,0,[],[],[],[],null,1])",
       "invalid length 12, expected fewer elements in array"},
      {"a text for a map", value_error<WorldMap>, R"("m")",
       "invalid type: string \"m\", expected struct WorldMap"},
      {"pin label null", value_error<MapPin>, R"({"id":"p","x":0,"y":0,"label":null})",
       "invalid type: null, expected a string"},
      {"pin of id and x", value_error<MapPin>, R"([null,"p",1])",
       "invalid length 3, expected struct MapPin with 8 elements"},
      {"pin without y", value_error<MapPin>, R"({"id":"p","x":1})", "missing field `y`"},
      {"layer hidden null", value_error<MapLayer>, R"({"id":"l","name":"n","hidden":null})",
       "invalid type: null, expected a boolean"},
      {"layer opacity null", value_error<MapLayer>,
       R"({"id":"l","name":"n","opacity":null,"blend":{"a":[1]}})", ""},
      {"layer first book 0", value_error<MapLayer>, R"({"id":"l","name":"n","firstVisibleIn":0})",
       kFirstBook},
      {"layer first book 1.0", value_error<MapLayer>, R"({"id":"l","name":"n","firstVisibleIn":1.0})",
       "invalid type: floating point `1.0`, expected u32"},
      {"layer without name", value_error<MapLayer>, R"({"id":"l"})", "missing field `name`"},
      {"empty layer array", value_error<MapLayer>, "[]",
       "invalid length 1, expected struct MapLayer with 7 elements"},
      {"layer array of two", value_error<MapLayer>, R"([null,"l"])",
       "invalid length 2, expected struct MapLayer with 7 elements"},
      // A parsed value keeps the last of a repeated key; only the text refuses it.
      {"layer opacity twice", value_error<MapLayer>, R"({"id":"l","name":"n","opacity":1,"opacity":2})", ""},
      {"region without id, first book 0", value_error<MapRegion>, R"({"firstVisibleIn":0})", kFirstBook},
      {"region without id", value_error<MapRegion>, "{}", "missing field `id`"},
      {"region fill opacity as text", value_error<MapRegion>, R"({"id":"r","fillOpacity":"1"})",
       "invalid type: string \"1\", expected f64"},
      {"region name null", value_error<MapRegion>, R"({"id":"r","name":null})",
       "invalid type: null, expected a string"},
      {"region fill_opacity spelt otherwise", value_error<MapRegion>, R"({"id":"r","fill_opacity":"x"})", ""},
      {"empty region array", value_error<MapRegion>, "[]",
       "invalid length 1, expected struct MapRegion with 8 elements"},
      {"region array of nine", value_error<MapRegion>, R"([null,"r","n",[],"c",null,null,null,1])",
       "invalid length 9, expected fewer elements in array"},
      {"region array starting with its id", value_error<MapRegion>, R"(["r"])",
       "invalid type: string \"r\", expected u32"},
      {"a text for a region", value_error<MapRegion>, R"("r")",
       "invalid type: string \"r\", expected struct MapRegion"},
      {"empty route array", value_error<MapRoute>, "[]",
       "invalid length 1, expected struct MapRoute with 13 elements"},
      {"point without y", value_error<MapPoint>, R"({"x":1})", "missing field `y`"},
      {"empty point", value_error<MapPoint>, "{}", "missing field `x`"},
      {"point array of one", value_error<MapPoint>, "[1]",
       "invalid length 1, expected struct MapPoint with 2 elements"},
      {"point array of three", value_error<MapPoint>, "[1,2,3]",
       "invalid length 3, expected fewer elements in array"},
      {"point x as text", value_error<MapPoint>, R"({"x":"1","y":2})",
       "invalid type: string \"1\", expected f64"},
      {"scale of two points", value_error<MapScaleCalibration>, R"([[0,0],[1,1]])",
       "invalid length 2, expected struct MapScaleCalibration with 4 elements"},
      {"scale without distance", value_error<MapScaleCalibration>, R"({"start":[0,0],"end":[1,1]})",
       "missing field `distance`"},
      {"scale unit null", value_error<MapScaleCalibration>,
       R"({"start":[0,0],"end":[1,1],"distance":1,"unit":null})", "invalid type: null, expected a string"},
  });
}

// A layer read from JSON text takes its first book through the string twin of the shared rule.
TEST(AtlasMaps, LayerFirstBookFromTextHeldAsAString) {
  using Book = std::optional<std::uint32_t>;
  // Two layers are unwrapped: the result says whether reading succeeded, and the optional inside
  // it whether a book was given. Turning all three outcomes into text lets each expectation be a
  // single comparison.
  const auto read = [](std::string_view text) {
    auto book = json::read_whole_text<Book, read_first_visible_in_str>(text);
    return book ? (*book ? std::to_string(**book) : std::string("none")) : book.error();
  };
  EXPECT_EQ(read("null"), "none");
  EXPECT_EQ(read("4294967295"), "4294967295");
  EXPECT_EQ(read("0"), std::string(kFirstBook) + " at line 1 column 1");
  // A fraction is refused for its type before the rule about positive numbers is considered.
  // Column 3 is the last character of `1.0`.
  EXPECT_EQ(read("1.0"), "invalid type: floating point `1.0`, expected u32 at line 1 column 3");
  auto layer = json::read_text<MapLayer>(R"({"id":"l","name":"n","firstVisibleIn":0})");
  ASSERT_FALSE(layer.ok());
  // The layer reports the same sentence, but the position is now that of the 0 inside the whole
  // object, character 39, and not its place within the member.
  EXPECT_EQ(layer.error(), std::string(kFirstBook) + " at line 1 column 39");
}

// Keys come out in declared order whatever order they were read in. What counts as empty depends
// on the member: a map's width of 0 and a pin's empty label vanish, while the required name and
// image are written even when empty.
TEST(AtlasMaps, WritersLeaveOutWhatIsEmptyAndKeepTheDeclaredOrder) {
  EXPECT_EQ(written<WorldMap>(R"({"image":"","name":"","id":"m","width":0})"),
            R"({"id":"m","name":"","image":""})");
  EXPECT_EQ(written<WorldMap>(R"([null,"m","n","i"])"), R"({"id":"m","name":"n","image":"i"})");
  EXPECT_EQ(written<WorldMap>(R"({"id":"m","name":"n","image":"i","firstVisibleIn":2,"height":3})"),
            R"({"firstVisibleIn":2,"id":"m","name":"n","image":"i","height":3})");
  EXPECT_EQ(written<MapPin>(R"({"id":"p","x":10,"y":0.5,"label":""})"), R"({"id":"p","x":10.0,"y":0.5})");
  // An empty entity is kept although an empty label is dropped, because the entity is optional and
  // here it is present. Presence decides, not content.
  EXPECT_EQ(written<MapPin>(R"({"id":"p","x":0,"y":0,"entity":""})"),
            R"({"id":"p","x":0.0,"y":0.0,"entity":""})");
  // Flags are written only when true, so `hidden` set to false is dropped and reads back as false
  // by default.
  EXPECT_EQ(written<MapLayer>(R"({"id":"l","name":"n","hidden":false,"locked":true})"),
            R"({"id":"l","name":"n","locked":true})");
  EXPECT_EQ(written<MapLayer>(R"([null,"l","n"])"), R"({"id":"l","name":"n"})");
  EXPECT_EQ(written<MapRegion>(R"({"id":"r","fillOpacity":2})"), R"({"id":"r","fillOpacity":2.0})");
  // The empty line style is dropped, but a terrain of 0 was given and stays, written as 0.0.
  // Testing such a number for zero instead of for presence would lose it.
  EXPECT_EQ(written<MapRoute>(R"({"id":"r","lineStyle":"","terrain":0})"), R"({"id":"r","terrain":0.0})");
  // All thirteen places are filled, yet only the id remains, since the others hold null, an empty
  // text or an empty list.
  EXPECT_EQ(written<MapRoute>(R"([null,"r","",[],"","",null,null,null,null,null,null,null])"),
            R"({"id":"r"})");
  // The two points may be given in different forms, one by position and one by name, and both are
  // written with names.
  EXPECT_EQ(written<MapScaleCalibration>(R"({"start":[0,0],"end":{"x":1,"y":2},"distance":5})"),
            R"({"start":{"x":0.0,"y":0.0},"end":{"x":1.0,"y":2.0},"distance":5.0})");
  // A present value that JSON cannot hold is written as null, not left out.
  MapRegion region;
  // The region is built directly because JSON has no way to spell NaN or infinity, so no text
  // could bring these values in.
  region.id = "r";
  for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
    region.fill_opacity = bad;
    EXPECT_EQ(json::write_compact(region), R"({"id":"r","fillOpacity":null})");
  }
  // A bare pin takes the empty label and no references; a layer no picture, opacity or flags.
  EXPECT_EQ(value_read<MapPin>(R"({"id":"p","x":0.25,"y":0.5})"),
            (MapPin{{}, "p", 0.25, 0.5, "", {}, {}, {}}));
  // The braces fill the layer's seven members in declared order, so moving a member in the struct
  // changes what this line compares. The outer parentheses keep the macro from splitting at the
  // commas.
  EXPECT_EQ(value_read<MapLayer>(R"({"id":"l","name":"n"})"), (MapLayer{{}, "l", "n", {}, {}, false, false}));
}

}  // namespace
}  // namespace sorvel::model
