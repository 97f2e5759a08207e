// A stored plate and exported pictures as ImageMagick's identify (and librsvg for SVG) read them: the format
// and size the window rendered, byte for byte what it sent.
#include <gtest/gtest.h>

#include "tests/support/command_output.hpp"
#include "tests/world/plates/plate_fixture.hpp"

namespace sorvel::commands::testing {
namespace {

std::string identify(const fs::path& file) {
  return test_support::run("identify -format '%m %w %h' '" + file.string() + "'");
}

TEST_F(PlateTest, IdentifyReadsTheStoredPlateAndTheExportedPictures) {
  auto plate = ok(write_plate(png_of(120, 80), true));
  const std::string name = plate["filename"].as_string();
  EXPECT_EQ(identify(project() / "assets" / name), "PNG 120 80");
  EXPECT_EQ(identify(images() / name), "PNG 120 80");

  const fs::path out = root() / "Exports";
  fs::create_directories(out);
  ASSERT_TRUE(export_picture(out / "map.png", png_of(64, 48)));
  EXPECT_EQ(identify(out / "map.png"), "PNG 64 48");
  ASSERT_TRUE(export_picture(
      out / "map.svg",
      R"(<svg xmlns="http://www.w3.org/2000/svg" width="30" height="20"><rect width="30" height="20"/></svg>)"));
  // librsvg renders the SVG; identify reads what it drew.
  EXPECT_EQ(
      test_support::run("rsvg-convert '" + (out / "map.svg").string() + "' | identify -format '%m %w %h' -"),
      "PNG 30 20");
}

}  // namespace
}  // namespace sorvel::commands::testing
