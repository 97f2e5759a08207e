// The atmosphere check: local scenery, a picture file name that is no path, and six bounded
// numbers; and the atmosphere's reading.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "json/record.hpp"
#include "json/text.hpp"
#include "model/world/building/theme.hpp"
#include "src/domain/world/theme/theme_checks.hpp"

namespace sorvel::model {
namespace {

// Checks which atmosphere settings the domain rule accepts, and how the record is read from and
// written to JSON. The rule is tested from a table: each case starts from this valid base, applies
// one change and compares the verdict. The values here are positional, in the same order as the
// array form in the reading test: source, scene, image, mode, intensity, blur, overlay, grain,
// then the two focal coordinates. Reading is tested separately, on field names, absent fields and
// number formatting.
WorldAtmosphere base() { return {"bundled", "kyoto-rain", std::nullopt, "quiet", 0.5, 4, 0.2, 0.1, 50, 50}; }

using Change = std::function<void(WorldAtmosphere&)>;

// The result is `bytes` long including the ending: 255 with ".webp" gives 250 letters and 5 more
// bytes. `bytes` must not be below the ending's length, since the unsigned subtraction would wrap.
std::string image_of(std::size_t bytes, const std::string& ending) {
  return std::string(bytes - ending.size(), 'a') + ending;
}

// Repeating a two-byte letter 100 times gives 200 bytes, so with ".png" the name has 204 bytes but
// only 104 characters.
std::string repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

TEST(WorldAtmosphereCheck, Cases) {
  // The inner lambda copies the name, because it is called long after this parameter is gone. The
  // source stays "bundled" in these cases, so they also show that an image name is checked when
  // the source does not ask for one.
  auto image = [](std::string name) { return [name](WorldAtmosphere& a) { a.image = name; }; };
  // Limits are tested in pairs, on the bound and just past it, such as grain 0.25 and 0.26. In the
  // stray byte case the literal is split after \x01, since a hex escape would otherwise swallow
  // the following "ab" as more digits.
  struct Case {
    const char* what;
    Change change;
    bool valid;
  } cases[] = {
      {"as drawn", [](WorldAtmosphere&) {}, true},
      {"source capitalised", [](WorldAtmosphere& a) { a.source = "Cover"; }, false},
      {"mode capitalised", [](WorldAtmosphere& a) { a.mode = "Quiet"; }, false},
      {"mode off", [](WorldAtmosphere& a) { a.mode = "off"; }, true},
      {"mode off, bad scene",
       [](WorldAtmosphere& a) {
         // Switching the mode off is valid by itself, but it does not excuse a scene that would be
         // refused otherwise.
         a.mode = "off";
         a.scene = "paper";
       },
       false},
      {"scene of a plain preset", [](WorldAtmosphere& a) { a.scene = "paper"; }, false},
      {"cover without image", [](WorldAtmosphere& a) { a.source = "cover"; }, true},
      {"image without image", [](WorldAtmosphere& a) { a.source = "image"; }, false},
      {"image with image",
       [](WorldAtmosphere& a) {
         // The same source without a picture is refused above, whereas "cover" may go without one.
         a.source = "image";
         a.image = "p.png";
       },
       true},
      {"bundled with a bad image", image("folder/p.png"), false},
      {"capital extension", image("Photo.JPEG"), true},
      {"extension alone", image(".png"), true},
      {"leading space", image(" p.png"), true},
      {"trailing space", image("p.png "), false},
      {"spaces alone", image("   "), false},
      {"empty", image(""), false},
      {"backslash", image("a\\p.png"), false},
      {"drive colon", image("C:p.png"), false},
      {"address", image("https://x.org/p.png"), false},
      {"tab", image("a\tp.png"), false},
      {"line feed", image("a\np.png"), false},
      {"C1 control", image("a\xC2\x85p.png"), false},
      {"control after a stray byte", image(std::string("\xFF\x01") + "ab.png"), false},
      {"255 bytes", image(image_of(255, ".webp")), true},
      {"256 bytes", image(image_of(256, ".webp")), false},
      {"204 bytes of letters", image(repeat("\xC3\xA9", 100) + ".png"), true},
      {"gif", image("p.gif"), false},
      {"bmp", image("p.bmp"), false},
      {"double extension", image("p.jpg.txt"), false},
      {"svg", image("p.svg"), true},
      {"intensity 1", [](WorldAtmosphere& a) { a.intensity = 1; }, true},
      {"intensity above 1", [](WorldAtmosphere& a) { a.intensity = 1.0000001; }, false},
      {"grain 0.25", [](WorldAtmosphere& a) { a.grain = 0.25; }, true},
      {"grain 0.26", [](WorldAtmosphere& a) { a.grain = 0.26; }, false},
      {"blur 24", [](WorldAtmosphere& a) { a.blur = 24; }, true},
      {"blur 24.5", [](WorldAtmosphere& a) { a.blur = 24.5; }, false},
      {"focal ends",
       [](WorldAtmosphere& a) {
         // Both ends of the focal range count as inside it, here 0 for one coordinate and 100 for
         // the other.
         a.focal_x = 0;
         a.focal_y = 100;
       },
       true},
      {"focal 100.5", [](WorldAtmosphere& a) { a.focal_y = 100.5; }, false},
      {"overlay negative", [](WorldAtmosphere& a) { a.overlay = -0.01; }, false},
      {"negative zero", [](WorldAtmosphere& a) { a.blur = -0.0; }, true},
      {"not a number", [](WorldAtmosphere& a) { a.focal_x = std::nan(""); }, false},
      {"infinite", [](WorldAtmosphere& a) { a.blur = INFINITY; }, false},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case keeps one change from leaking into the next.
    WorldAtmosphere a = base();
    c.change(a);
    EXPECT_EQ(domain::world_atmosphere_is_valid(a), c.valid) << c.what;
  }
}

TEST(WorldAtmosphereRecord, Reading) {
  const std::string object =
      R"({"source":"bundled","scene":"noir-rain","mode":"off","intensity":1,"blur":0,"overlay":0,"grain":0,"focalX":0,"focalY":0})";
  auto read = json::read_text<WorldAtmosphere>(object);
  ASSERT_TRUE(read) << read.error();
  // An absent image reads as an empty optional, not as an error.
  EXPECT_FALSE(read.value().image);
  EXPECT_EQ(read.value().intensity, 1.0);
  // Drops the closing brace and appends one more field, so the unknown name is the only difference
  // from the text just accepted.
  auto extra = json::read_text<WorldAtmosphere>(object.substr(0, object.size() - 1) + R"(,"tone":1})");
  ASSERT_FALSE(extra);
  EXPECT_NE(extra.error().find("unknown field `tone`"), std::string::npos);
  // The record can also be read from an array by position, where null holds the place of the
  // absent image.
  auto array = json::read_text<WorldAtmosphere>(R"(["cover","noir-rain",null,"quiet",0,0,0,0,0,0])");
  ASSERT_TRUE(array) << array.error();
  // Written back, it becomes an object with named fields: the empty image is left out, and the
  // whole numbers gain a decimal point.
  EXPECT_EQ(
      json::write_compact(array.value()),
      R"({"source":"cover","scene":"noir-rain","mode":"quiet","intensity":0.0,"blur":0.0,"overlay":0.0,"grain":0.0,"focalX":0.0,"focalY":0.0})");
  // The numbers are missing as well, but the message names the scene, which comes before them in
  // field order.
  auto missing = json::read_text<WorldAtmosphere>(R"({"source":"cover","mode":"quiet"})");
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().find("missing field `scene`"), std::string::npos);
}

}  // namespace
}  // namespace sorvel::model
