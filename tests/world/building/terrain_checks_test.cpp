// The limits of a drawn map's terrain and of World-building values, one table per record: each
// case is a small change to an acceptable value, accepted or refused with the one message.
#include "src/domain/world_building/terrain_checks.hpp"

#include <gtest/gtest.h>

#include "json/text.hpp"
#include "src/domain/world_building/record_lists.hpp"

namespace sorvel::domain {
namespace {

// A text that does not parse is recorded as a failure but does not stop the test: the caller goes
// on with a default value. Only the first 200 characters are shown, since some texts here hold
// hundreds of thousands of cells.
json::Value parse(const std::string& text) {
  auto value = json::parse(text);
  EXPECT_TRUE(value.ok()) << text.substr(0, 200);
  return value.ok() ? *value : json::Value();
}

// Exactly the accepted length. The refused tiles derive from it: substr(1) is one character short,
// and substr(1) plus "=" has the right length again, so only the character is at fault.
const std::string kTile(9216, 'A');

// Density, size and tint stay acceptable, so a refusal can come only from the type.
std::string decoration(const std::string& type = "pine") {
  return R"({"type":")" + type + R"(","density":0.5,"size":1,"tint":"#00ff00"})";
}

// Name, tile and colour go unescaped between quotes, while `interior` is raw JSON. The edge is
// always an acceptable reed, which leaves the interior as the only decoration a case can spoil.
std::string biome(const std::string& name = "Moor", const std::string& tile = kTile,
                  const std::string& colour = "#AbCdEf", const std::string& interior = decoration()) {
  return R"({"name":")" + name + R"(","image":"data:image/png;base64,iVBORw0KGgo=","tile":")" + tile +
         R"(","colour":")" + colour + R"(","interior":)" + interior + R"(,"edge":)" + decoration("reed") +
         "}";
}

// Acceptable terrain data with `extra` members (each followed by a comma) in front.
std::string data(const std::string& extra = "", const std::string& h = "[-4000,0,8000]",
                 const std::string& b = "[0,13,2]") {
  // The defaults sit on the limits: width 19, depth 10001, height 8000.5 and biome 14 are each
  // refused below. Three cells pass with 20 by 10000, so the cell count need not equal width times
  // depth.
  return "{" + extra + R"("version":2,"width":20,"depth":10000,"h":)" + h + R"(,"b":)" + b + "}";
}

// Drops the message, so the table judges acceptance alone; the message is compared once, at the
// end of the test.
bool accepts(const std::string& text) { return check_terrain_data(parse(text), false).ok(); }

TEST(TerrainChecks, TerrainDataWithinItsLimits) {
  // Custom biomes are numbered after 0 to 13, so three of them take 14, 15 and 16, and 17 is the
  // first number out of range.
  const std::string three = "[" + biome() + "," + biome("Fen") + "," + biome("Bog") + "]";
  const std::string state = data();
  // Members passed as `extra` must end in a comma, because data() puts its own right after them. A
  // null origin is refused although a missing one is fine, and a state inside a snapshot may not
  // hold snapshots itself.
  const struct {
    const char* what;
    std::string text;
    bool accepted;
  } cases[] = {
      {"the plain data", data(), true},
      {"version 2.0", R"({"version":2.0,"width":20,"depth":20,"h":[0],"b":[0]})", false},
      {"a World key inside", data(R"("entities":[],)"), false},
      {"biome 13 without custom biomes", data("", "[0]", "[13]"), true},
      {"biome 14 without custom biomes", data("", "[0]", "[14]"), false},
      {"biome 16 with three custom biomes", data(R"("customBiomes":)" + three + ",", "[0]", "[16]"), true},
      {"biome 17 with three custom biomes", data(R"("customBiomes":)" + three + ",", "[0]", "[17]"), false},
      {"biome 1.5", data("", "[0]", "[1.5]"), false},
      {"biome -1", data("", "[0]", "[-1]"), false},
      {"height 8000.5", data("", "[8000.5]", "[0]"), false},
      {"heights and biomes of different lengths", data("", "[0,1]", "[0]"), false},
      {"no cells", data("", "[]", "[]"), false},
      {"width 19", R"({"version":2,"width":19,"depth":20,"h":[0],"b":[0]})", false},
      {"depth 10001", R"({"version":2,"width":20,"depth":10001,"h":[0],"b":[0]})", false},
      {"an origin", data(R"("geographicOrigin":[-180,90,30000,-30000],)"), true},
      {"an origin too far north", data(R"("geographicOrigin":[0,90.5,0,0],)"), false},
      {"an extent", data(R"("geographicExtent":[-180,-90,180,90],)"), true},
      {"an extent whose west is its east", data(R"("geographicExtent":[10,0,10,5],)"), false},
      {"both an origin and an extent", data(R"("geographicOrigin":[0,0,0,0],"geographicExtent":[0,0,1,1],)"),
       false},
      {"a null origin", data(R"("geographicOrigin":null,)"), false},
      {"a tile of 9,215 characters", data(R"("customBiomes":[)" + biome("Moor", kTile.substr(1)) + "],"),
       false},
      {"a tile with =", data(R"("customBiomes":[)" + biome("Moor", kTile.substr(1) + "=") + "],"), false},
      {"a colour of three digits", data(R"("customBiomes":[)" + biome("Moor", kTile, "#abc") + "],"), false},
      {"a decoration in capitals",
       data(R"("customBiomes":[)" + biome("Moor", kTile, "#abcdef", decoration("Pine")) + "],"), false},
      {"a blank biome name", data(R"("customBiomes":[)" + biome("  ") + "],"), false},
      {"a biome name of 81 units", data(R"("customBiomes":[)" + biome(std::string(81, 'n')) + "],"), false},
      {"a snapshot", data(R"("snapshots":[{"state":)" + state + "}],"), true},
      {"a snapshot without a state", data(R"("snapshots":[{}],)"), false},
      {"a snapshot with snapshots of its own",
       data(R"("snapshots":[{"state":)" + data(R"("snapshots":[{"state":)" + state + "}],") + "}],"), false},
  };
  for (const auto& c : cases) EXPECT_EQ(accepts(c.text), c.accepted) << c.what;
  // Both lists are left open so that `seven` can extend `six`; the "]," added below closes the
  // list and supplies the comma data() needs.
  std::string six = R"("snapshots":[)", seven;
  for (int i = 0; i < 6; ++i) six += std::string(i ? "," : "") + R"({"state":)" + state + "}";
  seven = six + R"(,{"state":)" + state + "}";
  EXPECT_TRUE(accepts(data(six + "],")));
  EXPECT_FALSE(accepts(data(seven + "],")));
  // One cell too many. The same text serves as heights and biomes, so their lengths agree and zero
  // is valid in both: only the count can be refused.
  std::string cells = "[";
  for (int i = 0; i < 262'145; ++i) cells += i ? ",0" : "0";
  cells += "]";
  EXPECT_FALSE(accepts(data("", cells, cells)));
  // Cuts the last ",0" and the bracket, three characters, leaving 262,144 cells; the bracket is
  // put back in the call.
  cells.resize(cells.size() - 3);
  EXPECT_TRUE(accepts(data("", cells + "]", cells + "]")));
  EXPECT_EQ(check_terrain_data(parse("[]"), false).error(), kWorldBuildingInvalid);
}

TEST(TerrainChecks, TheTerrainRecordAndItsPreview) {
  model::TerrainV2 terrain;
  terrain.data = parse(data());
  EXPECT_TRUE(check_terrain_record(terrain));
  terrain.preview = "data:image/png;base64,iVBORw0KGgoAAAAAAAAAAA==";
  EXPECT_TRUE(check_terrain_record(terrain));
  terrain.preview = "data:image/png;base64,/9j/4AAQSkZJRgABAQAAAQ==";  // a JPEG's bytes
  EXPECT_FALSE(check_terrain_record(terrain));
  // The PNG signature is intact here, so the refusal comes from the asterisk, which is not a
  // base64 character.
  terrain.preview = "data:image/png;base64,iVBORw0KGgo*AAAAAAAAAA==";
  EXPECT_FALSE(check_terrain_record(terrain));
  // With the preview gone, only the version can be refused. The record's version is separate from
  // the one inside its data, which is 2 and accepted.
  terrain.preview.reset();
  terrain.version = 2;
  EXPECT_FALSE(check_terrain_record(terrain));
}

TEST(TerrainChecks, ColoursDecorationsAndBoundedLists) {
  // The quotes belong to the JSON text, so each case reaches the check as a string; the bare 1
  // below arrives as a number.
  for (const char* colour : {"\"#a1B2c3\"", "\"#FFFFFF\""})
    EXPECT_TRUE(is_hex_colour(parse(colour))) << colour;
  for (const char* colour : {"\"#abc\"", "\"a1b2c3\"", "\"#a1b2cg\"", "1"})
    EXPECT_FALSE(is_hex_colour(parse(colour)));
  EXPECT_TRUE(
      check_biome_decoration(parse(R"({"type":"broadleaf","density":1,"size":0.2,"tint":"#000000"})")));
  EXPECT_FALSE(
      check_biome_decoration(parse(R"({"type":"broadleaf","density":1.1,"size":1,"tint":"#000000"})")));
  // Density 1 has just passed, so the size is what is refused.
  EXPECT_FALSE(
      check_biome_decoration(parse(R"({"type":"broadleaf","density":1,"size":3.5,"tint":"#000000"})")));

  EXPECT_TRUE(check_unique_ids(parse(R"([{"id":"a"},{"id":"b"}])").as_array()));
  // In turn: a repeated id, a blank one, a number, and an entry that is not an object.
  for (const char* list : {R"([{"id":"a"},{"id":"a"}])", R"([{"id":" "}])", R"([{"id":1}])", R"(["a"])"})
    EXPECT_FALSE(check_unique_ids(parse(list).as_array())) << list;
  // A list of one cannot repeat an id, so the length of 201 is the cause.
  EXPECT_FALSE(check_unique_ids({parse(R"({"id":")" + std::string(201, 'x') + R"("})")}));
  const json::Value lexeme = parse(R"({"entryIds":["a","b","c"]})");
  // The last argument is the largest count allowed: three entries pass at 3 and fail at 2. A
  // missing key passes even at 0.
  EXPECT_TRUE(check_string_id_list(lexeme, "entryIds", 3));
  EXPECT_FALSE(check_string_id_list(lexeme, "entryIds", 2));
  EXPECT_TRUE(check_string_id_list(lexeme, "sourceIds", 0));
  // Eight leaves ample room for two entries, so the empty id is what fails.
  EXPECT_FALSE(check_string_id_list(parse(R"({"sourceIds":["a",""]})"), "sourceIds", 8));
  EXPECT_TRUE(check_string_id_list(parse(R"(["a"])"), "sourceIds", 0));  // not an object: nothing to check
}

TEST(TerrainChecks, TheSizeOfAWorldBuildingValue) {
  // The size is the length of the compact JSON text: {"a":[1,2]} has 11 characters.
  EXPECT_EQ(check_world_building_size(parse(R"({"a":[1,2]})")).value(), 11u);
  // Forty nested arrays around the zero pass; the forty-first, added below, is one level too deep.
  std::string deep = "0";
  for (int i = 0; i < 40; ++i) deep = "[" + deep + "]";
  EXPECT_TRUE(check_world_building_size(parse(deep)));
  EXPECT_FALSE(check_world_building_size(parse("[" + deep + "]")));
  // The whole value is short and shallow, so the key's 4,097 characters cause the refusal.
  EXPECT_FALSE(check_world_building_size(parse(R"({")" + std::string(4097, 'k') + R"(":1})")));
  // Built directly, without the parser. One string has no nesting and no keys, which leaves its
  // length as the only thing to refuse.
  json::Value long_text(std::string(17'825'793, 'x'));
  EXPECT_FALSE(check_world_building_size(long_text));
}

}  // namespace
}  // namespace sorvel::domain
