// The World theme record read under its checks: version, preset and fonts; the atmosphere; the
// colour form and the contrast of the six pairs, in that order; and the written form.
#include "model/world/building/theme.hpp"

#include <gtest/gtest.h>

#include <string>

#include "json/record.hpp"
#include "json/text.hpp"
#include "src/domain/world/theme/theme_checks.hpp"

namespace sorvel::model {
namespace {

// Builds theme JSON from text pieces and reads it through two entry points, the parsed value and
// the raw text, comparing the messages that come back. The helpers default to a theme that passes,
// so a case states just what it changes. The check messages are held as strings built from the
// domain's constants, which lets the tests tell a failed check from a failure of the JSON layer
// before it. The last tests read positional arrays and compare written JSON byte for byte.
const std::string kColors =
    R"({"background":"#FFFFFF","surface":"#f4f4f4","text":"#000000","muted":"#595959","accent":"#1a4a8a"})";

// Pieces are pasted in as they stand: version goes in unquoted, so it can be 256 or 1.5, and more
// follows the last member, so it must be empty or begin with a comma. The key order matters,
// because WrittenFormReadsBack compares the writer's output with this text.
std::string theme_text(const std::string& version = "1", const std::string& preset = "paper",
                       const std::string& body = "serif", const std::string& heading = "sans",
                       const std::string& colors = kColors, const std::string& more = "") {
  return R"({"version":)" + version + R"(,"preset":")" + preset + R"(","bodyFont":")" + body +
         R"(","headingFont":")" + heading + R"(","colors":)" + colors + R"(,"includeInReaderExport":true)" +
         more + "}";
}

std::string colors(const std::string& background, const std::string& surface, const std::string& text,
                   const std::string& muted, const std::string& accent) {
  return R"({"background":")" + background + R"(","surface":")" + surface + R"(","text":")" + text +
         R"(","muted":")" + muted + R"(","accent":")" + accent + R"("})";
}

// "" when read, else the error of the parsed-value path; the text path must agree, adding only
// the position.
std::string read_error(const std::string& text) {
  auto value = json::parse(text);
  EXPECT_TRUE(value.ok()) << text;
  auto from_value = json::read_value<WorldTheme>(value.value());
  auto from_text = read_world_theme(text);
  EXPECT_EQ(from_text.ok(), from_value.ok()) << text;
  if (from_value.ok()) return {};
  // A message that contains the word field, such as the one for a missing key, skips the prefix
  // comparison; there both paths must still fail.
  if (!from_text.ok() && from_value.error().find("field") == std::string::npos) {
    EXPECT_EQ(from_text.error().rfind(from_value.error() + " at line ", 0), 0u) << from_text.error();
  }
  return from_value.error();
}

const std::string kUnsupported(domain::kUnsupportedTheme);
const std::string kAtmosphere(domain::kAtmosphereRejected);
const std::string kMalformed(domain::kMalformedColors);
const std::string kContrast(domain::kLowContrast);

// Must stay well-typed JSON, or the JSON layer would refuse it before the atmosphere check that
// CheckOrder expects to answer. The leading comma suits the more argument of theme_text.
const std::string kBadAtmosphere =
    R"(,"atmosphere":{"source":"Bundled","scene":"kyoto-rain","mode":"off","intensity":0,"blur":0,"overlay":0,"grain":0,"focalX":0,"focalY":0})";

TEST(WorldThemeChecks, VersionPresetAndFonts) {
  struct Case {
    std::string text, error;
  } cases[] = {
      {theme_text(), ""},
      {theme_text("1", "kyoto-rain"), ""},
      {theme_text("1", "midnight", "system", "system"), ""},
      {theme_text("2"), kUnsupported},
      {theme_text("0"), kUnsupported},
      {theme_text("1", "Paper"), kUnsupported},
      {theme_text("1", "paper", "mono"), kUnsupported},
      {theme_text("1", "paper", "serif", "mono"), kUnsupported},
      {theme_text("1", "paper", "serif", "Sans"), kUnsupported},
  };
  for (const Case& c : cases) EXPECT_EQ(read_error(c.text), c.error) << c.text;
}

TEST(WorldThemeChecks, JsonLayerFailsBeforeTheChecks) {
  // Version 256, -1 and 1.5 fail as numbers, whereas 2 and 0 in the test above parse and reach the
  // version check. The row with version 2 and an extra key shows the unknown key being reported
  // ahead of the unsupported version.
  for (
      const std::string& text :
      {theme_text("256"), theme_text("-1"), theme_text("1.5"),
       theme_text("2", "paper", "serif", "sans", kColors, R"(,"extra":1)"),
       R"({"version":1,"preset":"paper","bodyFont":"serif","headingFont":"sans","colors":)" + kColors + "}",
       theme_text(
           "1", "paper", "serif", "sans",
           R"({"background":"#FFFFFF","surface":"#FFFFFF","text":"#000000","muted":"#000000","accent":1})")}) {
    const std::string error = read_error(text);
    EXPECT_FALSE(error.empty()) << text;
    for (const std::string& check : {kUnsupported, kAtmosphere, kMalformed, kContrast})
      EXPECT_EQ(error.find(check), std::string::npos) << text << ": " << error;
  }
  EXPECT_NE(read_error(R"({"version":1,"preset":"paper","bodyFont":"serif","headingFont":"sans","colors":)" +
                       kColors + "}")
                .find("missing field `includeInReaderExport`"),
            std::string::npos);
}

// Form and contrast are judged pair by pair. With text #EEEEEE on white and accent #abc, the low
// contrast of the first pair is reported; with black text and muted, those pairs pass and the same
// accent is malformed. Black on a #444444 surface gives about 2.2, although black on the white
// background gives 21.
TEST(WorldThemeChecks, ColoursAndContrast) {
  struct Case {
    std::string colors, error;
  } cases[] = {
      {colors("#abcdef", "#ABCDEF", "#000000", "#000000", "#000000"), ""},
      {colors("#FFFFFF", "#FFFFFF", "#767676", "#767676", "#767676"), ""},         // about 4.54
      {colors("#FFFFFF", "#FFFFFF", "#777777", "#000000", "#000000"), kContrast},  // about 4.48
      {colors("#FFFFFF", "#FFFFFF", "#000000", "#777777", "#000000"), kContrast},  // muted counts too
      {colors("#FFFFFF", "#444444", "#000000", "#000000", "#000000"), kContrast},  // on the surface too
      {colors("#FFFFFF", "#000000", "#000000", "#000000", "#000000"), kContrast},
      {colors("#FFFFFF", "#FFFFFF", "#000000", "#000000", "#abc"), kMalformed},
      {colors("#FFFFFF", "#FFFFFF", "#000000", "#000000", "abcdef"), kMalformed},
      {colors("#FFFFFF", "#FFFFFF", "#000000", "#000000", "#abcdefff"), kMalformed},
      {colors("#FFFFFF", "#FFFFFF", "#000000", "#000000", "#00000g"), kMalformed},
      {colors("#FFFFFF", "#FFFFFF", "#EEEEEE", "#000000", "#abc"), kContrast},  // first pair first
      {colors("#FFFFFF", "#FFFFF", "#000000", "#000000", "#000000"), kMalformed},
  };
  for (const Case& c : cases)
    EXPECT_EQ(read_error(theme_text("1", "paper", "serif", "sans", c.colors)), c.error) << c.colors;
}

// Both texts carry the malformed accent and the bad atmosphere; the second adds version 2. Each is
// expected to report just the earliest fault.
TEST(WorldThemeChecks, CheckOrder) {
  const std::string bad_colors = colors("#FFFFFF", "#FFFFFF", "#000000", "#000000", "#abc");
  EXPECT_EQ(read_error(theme_text("1", "paper", "serif", "sans", bad_colors, kBadAtmosphere)), kAtmosphere);
  EXPECT_EQ(read_error(theme_text("2", "paper", "serif", "sans", bad_colors, kBadAtmosphere)), kUnsupported);
}

TEST(RelativeLuminance, ThresholdsAndExtremes) {
  EXPECT_EQ(domain::relative_luminance("#000000"), 0.0);
  EXPECT_DOUBLE_EQ(*domain::relative_luminance("#FFFFFF"), 1.0);
  EXPECT_DOUBLE_EQ(*domain::theme_contrast_ratio("#FFFFFF", "#000000"), 21.0);
  // Hex 0a is 10, and 10/255 is about 0.0392, still on the linear part of the sRGB curve, where
  // the channel is divided by 12.92; 11/255, about 0.0431, would already use the power. 0.2126 is
  // the weight of red.
  EXPECT_DOUBLE_EQ(*domain::relative_luminance("#0a0000"), 0.2126 * (10 / 255.0) / 12.92);
  EXPECT_FALSE(domain::relative_luminance(" #FFFFFF"));
  EXPECT_FALSE(domain::relative_luminance("#FFFFFF "));
}

TEST(WorldThemeRecord, PositionalFormsAndNull) {
  const std::string six = R"([1,"paper","serif","sans",)" + kColors + ",false]";
  auto theme = read_world_theme(six);
  ASSERT_TRUE(theme) << theme.error();
  ASSERT_TRUE(theme.value());
  EXPECT_FALSE(theme.value()->atmosphere);
  // Six elements are enough because the atmosphere comes last and may be left out; five lack the
  // export flag.
  EXPECT_NE(read_error(R"([1,"paper","serif","sans",)" + kColors + "]").find("invalid length 5"),
            std::string::npos);
  EXPECT_EQ(read_error(theme_text("1", "paper", "serif", "sans", kColors, R"(,"atmosphere":null)")), "");
  // A null theme, after white space, is no theme: nothing is read and nothing checked.
  auto none = read_world_theme(" \t\r\nnull");
  ASSERT_TRUE(none.ok()) << none.error();
  EXPECT_FALSE(none.value());
}

TEST(WorldThemeRecord, WrittenFormReadsBack) {
  auto theme = read_world_theme(theme_text());
  ASSERT_TRUE(theme) << theme.error();
  const std::string compact = json::write_compact(theme.value());
  // Byte equality also shows that the hex digits keep their case and that a missing atmosphere is
  // left out rather than written as null.
  EXPECT_EQ(compact, theme_text());
  EXPECT_EQ(read_world_theme(json::write_pretty(theme.value())).value(), theme.value());
  const std::string with_atmosphere = theme_text(
      "1", "paper", "serif", "sans", kColors,
      R"(,"atmosphere":{"source":"image","scene":"noir-rain","image":"Photo.JPEG","mode":"quiet","intensity":0.5,"blur":2.0,"overlay":0.25,"grain":0.1,"focalX":50.0,"focalY":12.5})");
  auto full = read_world_theme(with_atmosphere);
  ASSERT_TRUE(full) << full.error();
  EXPECT_EQ(json::write_compact(full.value()), with_atmosphere);
  EXPECT_EQ(json::write_compact(json::to_value(full.value())),
            json::write_compact(json::to_value(json::parse(with_atmosphere).value())));
}

}  // namespace
}  // namespace sorvel::model
