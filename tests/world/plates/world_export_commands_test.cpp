// Pictures and design files through their commands: the bytes must be of the kind the file's
// extension names and the World must be the saved one; a design file is never written inside
// the World's own folder, directly or through a link, while a picture goes where the author
// chose.
#include <gtest/gtest.h>

#include "tests/world/plates/plate_fixture.hpp"

namespace sorvel::commands::testing {
namespace {

constexpr const char* kOutsideWorld =
    "Choose an export folder outside this World's project so existing book and World files remain protected.";

const std::string kSvg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4"/>)";

class ExportTest : public PlateTest {
 protected:
  void SetUp() override {
    PlateTest::SetUp();
    fs::create_directories(outside());
  }
  fs::path outside() const { return root() / "Exports"; }
};

// A picture goes wherever the author chose, the World's own folders included: the destination
// is not examined, and the bytes are decoded and checked before anything is written.
TEST_F(ExportTest, APictureGoesToAnyFolderTheAuthorChooses) {
  fs::create_directories(images());
  write_text(images() / "coast.png", png_of(5, 5));
  const std::string world_before = read_text(world_file());
  fs::create_symlink(images(), outside() / "into-world");

  const fs::path targets[] = {images() / "coast.png", images() / "new.png", project() / "plate.png",
                              outside() / "into-world" / "linked.png", outside() / "coast.PNG"};
  for (const fs::path& target : targets) {
    const std::string png = png_of(9, 9);
    auto written = export_picture(target, png);
    ASSERT_TRUE(written) << target << ": " << written.error();
    EXPECT_EQ(*written, "null");
    EXPECT_EQ(read_text(target), png) << target;
  }
  EXPECT_EQ(read_text(world_file()), world_before);

  // Decoding comes before the kind, and both before the write.
  fs::create_directories(outside() / "folder.png");
  EXPECT_EQ(error(call("world_export_picture",
                       R"({"worldFile":)" + quoted(world_file().string()) + R"(,"expected":)" +
                           json::write_compact(world()) + R"(,"expectedLabel":null,"path":)" +
                           quoted((outside() / "folder.png").string()) + R"(,"base64":"A==="})"))
                .rfind("The picture could not be read back: ", 0),
            0u);
  EXPECT_EQ(error(export_picture(outside() / "folder.svg", png_of(2, 2))),
            "Choose a matching SVG or PNG file for the picture.");
  EXPECT_FALSE(fs::exists(outside() / "folder.svg"));
}

TEST_F(ExportTest, APictureMustBeOfTheKindItsNameSays) {
  const struct {
    const char* name;
    std::string bytes;
    bool taken;
  } cases[] = {
      {"a.png", png_of(2, 2), true},
      {"a.svg", kSvg, true},
      {"b.svg", png_of(2, 2), false},
      {"c.svg", R"(<svg>)", false},
      {"d.svg", "<svg\nwidth=\"1\"/>", false},
      {"e.svg", R"(<?xml version="1.0"?><svg xmlns="http://www.w3.org/2000/svg"/>)", false},
      {"nbsp.svg", "\u00A0\u2003 " + kSvg, true},  // leading White_Space beyond ASCII
      {"f.jpg", std::string("\xFF\xD8\xFF\xE0", 4), false},
      {"noextension", png_of(2, 2), false},
  };
  for (const auto& c : cases) {
    auto answer = export_picture(outside() / c.name, c.bytes);
    EXPECT_EQ(answer.ok(), c.taken) << c.name << (answer ? "" : ": " + answer.error());
    if (!c.taken) {
      EXPECT_EQ(answer.error(), "Choose a matching SVG or PNG file for the picture.") << c.name;
    }
    EXPECT_EQ(fs::exists(outside() / c.name), c.taken) << c.name;
  }
  json::Value changed = world();
  changed.as_object().insert_or_assign("name", json::Value(std::string("Other")));
  EXPECT_EQ(error(export_picture(outside() / "g.png", png_of(2, 2), &changed)),
            "The World changed. Review it before exporting.");
  EXPECT_EQ(error(call("world_export_picture",
                       R"({"worldFile":)" + quoted(world_file().string()) + R"(,"expected":)" +
                           json::write_compact(world()) + R"(,"expectedLabel":"Experiment: Storm","path":)" +
                           quoted((outside() / "h.png").string()) + R"(,"base64":"")" + "}")),
            "The World branch changed. Review it before exporting.");
}

TEST_F(ExportTest, ADesignFileIsOfOneOfEightKindsAndLandsOutsideTheWorld) {
  const struct {
    const char* name;
    std::string bytes;
    bool taken;
  } cases[] = {
      {"a.PNG", png_of(2, 2), true},
      {"b.JPEG", std::string("\xFF\xD8\xFF\xE0", 4), true},
      {"c.webp", std::string("RIFF\x04\0\0\0WEBPVP8 ", 16), true},
      {"d.svg", "<svg>", true},
      {"e.svg", R"(  <?xml version="1.0"?><svg/>)", true},
      {"e2.svg", "\u3000<svg/>", true},
      {"e3.html", "\u2028<html>", true},
      {"f.json", "null", true},
      {"g.html", "\n<!DOCTYPE HTML><title>x</title>", true},
      {"h.html", "<body>", false},
      {"i.htm", "<html>", false},
      {"j.jfif", std::string("\xFF\xD8\xFF\xE0", 4), false},
      {"k.json", "{} x", false},
      {"l.ttf", std::string("\0\1\0\0garbage", 11), false},
      {"m.zip", "PK\3\4not an archive", false},
  };
  for (const auto& c : cases) {
    auto answer = export_design(outside() / c.name, c.bytes);
    EXPECT_EQ(answer.ok(), c.taken) << c.name << (answer ? "" : ": " + answer.error());
    if (!c.taken) {
      EXPECT_EQ(answer.error(),
                "Choose the matching PNG, JPEG, WebP, SVG, JSON, HTML, TTF or ZIP format for this design.")
          << c.name;
    }
  }
  EXPECT_EQ(error(export_design(project() / "sub" / "x.json", "1")).substr(0, 3), "No ")
      << "a folder that is not there";
  fs::create_directories(project() / "exports");
  EXPECT_EQ(error(export_design(project() / "exports" / "x.json", "1")), kOutsideWorld);
  fs::create_directories(outside() / "folder.json");
  EXPECT_EQ(error(export_design(outside() / "folder.json", "1")),
            "Choose a regular file for this design export.");
  // A bare file name names no folder to write in.
  EXPECT_EQ(error(export_design("bare.json", "1")), "Choose an export folder.");
  EXPECT_EQ(error(export_design(outside() / "n.json", "1", quoted(std::string(1001, 'n')))),
            "The export name is too long.");
  EXPECT_TRUE(export_design(outside() / "n.json", "1", quoted(std::string(1000, 'n'))));
  // The arguments are read in their listed order, so a World that does not read is answered
  // before the name that comes after it is judged.
  EXPECT_EQ(error(call("world_export_design_file",
                       R"({"worldFile":"w.json","expectedWorld":{},"outputPath":"n.json","base64":"",)"
                       R"("name":)" +
                           quoted(std::string(1001, 'n')) + "}")),
            "invalid args `expectedWorld` for command `world_export_design_file`: missing field `id`");
}

TEST_F(ExportTest, DesignsAreBoundedTo48MiBAndPicturesAreNot) {
  // A JSON text of exactly 48 MiB is taken; one byte more is refused. A picture has no limit.
  std::string json_text(50'331'648, ' ');
  json_text.front() = '1';
  EXPECT_TRUE(export_design(outside() / "big.json", json_text));
  json_text.push_back(' ');
  EXPECT_EQ(error(export_design(outside() / "bigger.json", json_text)),
            "This design exceeds the 48 MiB export limit.");
  EXPECT_FALSE(fs::exists(outside() / "bigger.json"));
  std::string png = png_of(2, 2);
  png.resize(50'331'649, '\0');
  EXPECT_TRUE(export_picture(outside() / "big.png", png));
  EXPECT_EQ(fs::file_size(outside() / "big.png"), png.size());
}

}  // namespace
}  // namespace sorvel::commands::testing
