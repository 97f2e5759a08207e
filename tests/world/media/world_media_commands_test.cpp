// The World's pictures and 3-D models through their commands, as the window calls them: map
// pictures read, written and imported whatever their size or content, models read back and
// exported, guest pictures shown as PNG within their limits; a FIFO, a link out of the World or
// a file past a model's or guest picture's limit refused with a sentence.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <filesystem>

#include "json/text.hpp"
#include "json/value.hpp"
#include "src/app/dispatcher.hpp"
#include "src/app/lifecycle/startup.hpp"
#include "src/commands/all_commands.hpp"
#include "src/domain/layout/pictures/raster/raster_codec.hpp"
#include "src/export/common/pictures/base64.hpp"
#include "tests/persistence/temp_folder.hpp"

namespace sorvel::testing {
namespace {

namespace fs = std::filesystem;
using persistence::testing::folder_names;
using persistence::testing::read_text;
using persistence::testing::write_text;

const std::string kObj = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";

std::string quoted(const std::string& text) { return json::write_compact(json::Value(text)); }

// A real 3×2 PNG.
std::string small_png() {
  domain::RgbaPicture picture{3, 2, std::vector<std::uint8_t>(3 * 2 * 4, 200)};
  return *domain::encode_png(picture);
}

// The same PNG whose header (with a correct checksum) claims 60,000 × 60,000 pixels.
std::string picture_bomb() {
  std::string png = small_png();
  for (int at : {16, 20}) {
    const std::uint32_t side = 60'000;
    for (int k = 0; k < 4; ++k) png[at + k] = static_cast<char>(side >> (24 - 8 * k) & 0xff);
  }
  const auto crc = static_cast<std::uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(png.data() + 12), 17));  // "IHDR" and its 13 bytes
  for (int k = 0; k < 4; ++k) png[29 + k] = static_cast<char>(crc >> (24 - 8 * k) & 0xff);
  return png;
}

class WorldMediaCommands : public persistence::testing::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    fs::create_directories(root() / "Marches");
    write_text(world(), R"({"id":"w","name":"Marches","createdAt":"2026-01-02T03:04:05Z",)"
                        R"("updatedAt":"2026-01-02T03:04:05Z","entities":[]})");
    fs::create_directories(images());
    fs::create_directories(outside());
    write_text(outside() / "secret.png", small_png());
    app::StartupOptions options;
    options.register_commands = commands::register_all_commands;
    app::start_application(app_, options);
  }
  void TearDown() override {
    app_.runtime().shutdown();
    TempFolderTest::TearDown();
  }
  fs::path world() const { return root() / "Marches/world.json"; }
  fs::path images() const { return root() / "Marches/world"; }
  fs::path outside() const { return root() / "Outside"; }

  // The command's answer; the test waits on it, never on a clock.
  app::Answer invoke(const std::string& name, const std::string& args) {
    return app::invoke_and_wait(app_, app::CommandRequest{name, args, false, nullptr});
  }
  app::Answer read_map(const std::string& name) {
    return invoke("world_read_map_image",
                  "{\"worldFile\":" + quoted(world()) + ",\"name\":" + quoted(name) + "}");
  }
  app::Answer write_map(const std::string& name, const std::string& base64) {
    return invoke("world_write_map_image", "{\"worldFile\":" + quoted(world()) + ",\"name\":" + quoted(name) +
                                               ",\"base64\":" + quoted(base64) + "}");
  }
  app::Answer import_map(const fs::path& source) {
    return invoke("world_import_map_image",
                  "{\"worldFile\":" + quoted(world()) + ",\"source\":" + quoted(source) + "}");
  }
  app::Answer guest(const std::string& name) {
    return invoke("world_read_guest_image",
                  "{\"worldFile\":" + quoted(world()) + ",\"name\":" + quoted(name) + "}");
  }

  app::AppContext app_{2, 2};
};

std::string data_url(const std::string& kind, const std::string& bytes) {
  return quoted("data:" + kind + ";base64," + exporting::base64_encode(bytes));
}

TEST_F(WorldMediaCommands, MapPicturesAreWrittenWholeAndReadBackInsideTheImagesFolder) {
  const std::string png = small_png();
  ASSERT_EQ(write_map("Coast.PNG", exporting::base64_encode("old")).value(), quoted("Coast.PNG"));
  ASSERT_EQ(write_map("../../Coast.PNG", exporting::base64_encode(png)).value(), quoted("Coast.PNG"));
  EXPECT_EQ(read_text(images() / "Coast.PNG"), png);
  EXPECT_EQ(folder_names(images()), (std::vector<std::string>{"Coast.PNG"}));  // no temporary left

  // Only the last component of the name counts, and the kind comes from the name in lower case.
  EXPECT_EQ(read_map("../../Outside/../Coast.PNG").value(), data_url("image/png", png));
  write_text(images() / "sky.gif", "GIF89a");
  EXPECT_EQ(read_map("sky.gif").error(), "Sorvel does not read that kind of image.");
  EXPECT_EQ(read_map("none.gif").error().rfind("Could not read that map: ", 0), 0u);
  EXPECT_EQ(read_map("..").error(), "That map has no image.");

  // A bmp name creates nothing; malformed Base64 leaves the old picture whole.
  EXPECT_EQ(write_map("flat.bmp", "AAAA").error(), "A flattened map is written as a picture.");
  EXPECT_EQ(write_map("Coast.PNG", "A===").error().rfind("The map could not be read back: ", 0), 0u);
  EXPECT_EQ(read_text(images() / "Coast.PNG"), png);
  EXPECT_EQ(folder_names(images()), (std::vector<std::string>{"Coast.PNG", "sky.gif"}));
}

// A trailing "." step names the folder before it; only a name ending in ".." (or none) has no
// last component.
TEST_F(WorldMediaCommands, ATrailingDotStepNamesThePictureBeforeIt) {
  const std::string png = small_png();
  ASSERT_EQ(write_map("map.png/.", exporting::base64_encode(png)).value(), quoted("map.png"));
  EXPECT_EQ(read_text(images() / "map.png"), png);
  const struct {
    const char* name;
    bool found;
  } cases[] = {
      {"map.png/.", true}, {"map.png/./.", true}, {"map.png/.//", true}, {"a/map.png/.", true},
      {".", false},        {"./.", false},        {"map.png/..", false}, {"", false},
  };
  for (const auto& c : cases) {
    auto read = read_map(c.name);
    if (c.found) {
      EXPECT_EQ(read.value(), data_url("image/png", png)) << c.name;
    } else {
      EXPECT_EQ(read.error(), "That map has no image.") << c.name;
    }
  }
  EXPECT_EQ(write_map("./.", exporting::base64_encode(png)).error(), "That map has no name.");
}

// Reading takes no lock and passes no recovery gate; writing a picture still waits for the
// recovery.
TEST_F(WorldMediaCommands, MapPicturesAreReadWhileAWorldAwaitsRecovery) {
  write_text(images() / "Coast.png", small_png());
  write_text(root() / "Marches/.branch-discarded.json", "{}");
  const std::string discarded =
      "This branch is discarded. Restore it from the original book before opening or editing it";
  EXPECT_EQ(read_map("Coast.png").value(), data_url("image/png", small_png()));
  EXPECT_EQ(write_map("Coast.png", exporting::base64_encode("x")).error(), discarded);
  EXPECT_EQ(import_map(outside() / "secret.png").error(), discarded);
  EXPECT_EQ(read_text(images() / "Coast.png"), small_png());
  EXPECT_EQ(folder_names(images()), std::vector<std::string>{"Coast.png"});
}

TEST_F(WorldMediaCommands, AWriteReplacesALinkAtTheNameAndNeverWritesThroughIt) {
  fs::create_symlink(outside() / "secret.png", images() / "flat.png");
  ASSERT_TRUE(write_map("flat.png", exporting::base64_encode(small_png())).ok());
  EXPECT_FALSE(fs::is_symlink(images() / "flat.png"));
  EXPECT_EQ(read_text(outside() / "secret.png"), small_png());
  EXPECT_EQ(folder_names(outside()), (std::vector<std::string>{"secret.png"}));
}

// A map picture is the author's own: one past 32 MB, one whose header claims a huge size, one
// reached through a link, and an images folder that is a link are all read, written and
// imported as they are; only the name decides the kind. A FIFO, which would never end a read,
// is refused with a sentence. Guest pictures keep their own limits.
TEST_F(WorldMediaCommands, MapPicturesOfAnySizeOrPlaceAreTakenAsTheyAre) {
  ASSERT_EQ(mkfifo((images() / "pipe.png").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo((outside() / "pipe.png").c_str(), 0600), 0);
  const std::string fifo = "the picture is not a regular file, so Sorvel will not read it.";
  EXPECT_EQ(read_map("pipe.png").error(), "Could not read that map: " + fifo);
  EXPECT_EQ(import_map(outside() / "pipe.png").error(), "Could not copy that image into the world: " + fifo);
  EXPECT_EQ(guest("pipe.png").error(), "imageTooLarge");

  std::string large = small_png();
  large.resize(33'000'000, '\x01');
  write_text(outside() / "large.png", large);
  write_text(outside() / "bomb.png", picture_bomb());
  fs::create_symlink(outside() / "secret.png", images() / "link.png");
  EXPECT_EQ(read_map("link.png").value(), data_url("image/png", small_png()));
  // Not a picture at all, under a picture's name: the name decides.
  write_text(outside() / "notes.svg", "plain words");

  for (const char* name : {"large.png", "bomb.png", "notes.svg"}) {
    const std::string bytes = read_text(outside() / name);
    ASSERT_EQ(import_map(outside() / name).value(), quoted(name)) << name;
    EXPECT_EQ(read_text(images() / name), bytes) << name;
    const std::string kind = std::string(name).ends_with(".svg") ? "image/svg+xml" : "image/png";
    EXPECT_EQ(read_map(name).value(), data_url(kind, bytes)) << name;
    ASSERT_EQ(write_map(std::string("w-") + name, exporting::base64_encode(bytes)).value(),
              quoted(std::string("w-") + name))
        << name;
    EXPECT_EQ(read_text(images() / (std::string("w-") + name)), bytes) << name;
  }
  EXPECT_EQ(guest("large.png").error(), "imageTooLarge");
  EXPECT_EQ(guest("bomb.png").error(), "imageTooLarge");

  // An images folder that is itself a link: the maps are read and written where it leads.
  fs::remove_all(images());
  fs::create_directory_symlink(outside(), images());
  EXPECT_EQ(read_map("secret.png").value(), data_url("image/png", small_png()));
  EXPECT_EQ(guest("secret.png").error(), "imageUnavailable");
  ASSERT_EQ(write_map("new.png", exporting::base64_encode(small_png())).value(), quoted("new.png"));
  EXPECT_EQ(read_text(outside() / "new.png"), small_png());
}

TEST_F(WorldMediaCommands, GuestPicturesComeBackAsPngWithinTheirLimits) {
  write_text(images() / "portrait.png", small_png());
  auto shown = guest("portrait.png");
  ASSERT_TRUE(shown.ok()) << shown.error();
  const std::string prefix = "\"data:image/png;base64,";
  ASSERT_EQ(shown->rfind(prefix, 0), 0u);
  auto bytes = exporting::base64_decode(shown->substr(prefix.size(), shown->size() - prefix.size() - 1));
  ASSERT_TRUE(bytes.ok());
  EXPECT_EQ(domain::raster_pixel_size(*bytes), (domain::PixelSize{3, 2}));

  for (const char* name : {"", " ", ".", "..", "a/b.png", "c:d.png", "e\\f.png", "tab\t.png"})
    EXPECT_EQ(guest(name).error(), "unsafeImage") << name;
  EXPECT_EQ(guest("missing.png").error(), "imageUnavailable");
  write_text(images() / "notes.png", "not a picture");
  EXPECT_EQ(guest("notes.png").error(), "imageUnsupported");
  // A drawing is held to the reader's rules: a handler on it refuses it, it is not just dropped.
  write_text(images() / "handler.svg",
             "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\" onload=\"go()\">"
             "<rect width=\"4\" height=\"4\"/></svg>");
  EXPECT_EQ(guest("handler.svg").error(), "imageUnsupported");
  write_text(images() / "plain.svg",
             "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10.4\" height=\"4\"><rect width=\"4\" "
             "height=\"4\"/></svg>");
  shown = guest("plain.svg");
  ASSERT_TRUE(shown.ok()) << shown.error();
  bytes = exporting::base64_decode(shown->substr(prefix.size(), shown->size() - prefix.size() - 1));
  ASSERT_TRUE(bytes.ok());
  EXPECT_EQ(domain::raster_pixel_size(*bytes), (domain::PixelSize{10, 4}));
  // One byte past the limit is refused by its size alone.
  const int fd = ::open((images() / "big.png").c_str(), O_CREAT | O_WRONLY, 0600);
  ASSERT_EQ(::ftruncate(fd, 32'000'001), 0);
  ::close(fd);
  EXPECT_EQ(guest("big.png").error(), "imageTooLarge");
}

// A drawing's pictures share 128,000,000 decoded bytes. S (400 bytes) and A (64,000,000) fit once
// each; A counted again for a later link it repeats in went past by 400 bytes and refused the
// drawing as unreadable.
TEST_F(WorldMediaCommands, APictureRepeatedInALaterLinkIsCountedOnceSoTheDrawingIsNotRefused) {
  const auto link = [](std::uint32_t w, std::uint32_t h, std::uint8_t shade) {
    domain::RgbaPicture picture{w, h, std::vector<std::uint8_t>(std::size_t{w} * h * 4, shade)};
    return "data:image/png;base64," + exporting::base64_encode(*domain::encode_png(picture));
  };
  const std::string s = link(10, 10, 180), a = link(4000, 4000, 180);
  const struct {
    const char* what;
    std::vector<std::string> links;  // in the element's order
    const char* code;
  } cases[] = {
      {"S A A", {s, a, a}, ""},
      {"S A S A", {s, a, s, a}, ""},
      {"A S A", {a, s, a}, ""},
  };
  const char* names[] = {"href", "xlink:href", "inkscape:href", "sodipodi:href"};
  for (const auto& c : cases) {
    std::string image = "<image width=\"50\" height=\"40\"";
    for (std::size_t k = 0; k < c.links.size(); ++k)
      image += std::string(" ") + names[k] + "=\"" + c.links[k] + "\"";
    write_text(images() / "drawing.svg",
               "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
               "xmlns:inkscape=\"http://www.inkscape.org/namespaces/inkscape\" "
               "xmlns:sodipodi=\"http://sodipodi.sourceforge.net/DTD/sodipodi-0.dtd\" width=\"50\" "
               "height=\"40\">" +
                   image + "/></svg>");
    auto shown = guest("drawing.svg");
    EXPECT_EQ(shown ? "" : shown.error(), c.code) << c.what;
  }
}

// The renderer draws an image's `href`, else its `xlink:href`, and nothing else: a picture only
// in another link (an editor's copy, an older reader's link beside `href`) was decoded and
// counted, and a drawing whose drawn picture fits went missing from the window and from print.
TEST_F(WorldMediaCommands, APictureInALinkTheRendererNeverDrawsDoesNotRefuseTheDrawing) {
  const auto link = [](std::uint32_t w, std::uint32_t h, std::uint8_t shade) {
    domain::RgbaPicture picture{w, h, std::vector<std::uint8_t>(std::size_t{w} * h * 4, shade)};
    return "data:image/png;base64," + exporting::base64_encode(*domain::encode_png(picture));
  };
  // A and B share 128,000,000 decoded bytes only when one is left out; R is wider than any picture.
  const std::string s = link(10, 10, 180), a = link(4000, 4000, 180), b = link(4001, 4000, 90),
                    r = link(9000, 100, 90);
  const auto image = [](std::vector<std::pair<const char*, std::string>> links) {
    std::string element = "<image width=\"50\" height=\"40\"";
    for (const auto& [name, value] : links) element += std::string(" ") + name + "=\"" + value + "\"";
    return element + "/>";
  };
  const auto pattern = [](const std::string& images) {
    return "<o:g xmlns:o=\"urn:other\"><pattern id=\"p\" width=\"50\" height=\"40\" "
           "patternUnits=\"userSpaceOnUse\">" +
           images + "</pattern></o:g>";
  };
  const struct {
    const char* what;
    std::string images;
    const char* code;
  } cases[] = {
      {"A B B", image({{"href", a}, {"xlink:href", b}, {"inkscape:href", b}}), ""},
      {"a refused editor's copy", image({{"href", s}, {"inkscape:href", r}}), ""},
      // Without `href` the older link is the one drawn, so it is judged.
      {"a refused xlink:href alone", image({{"xlink:href", r}, {"inkscape:href", s}}), "imageUnsupported"},
      {"A and B drawn by two images", image({{"href", a}}) + image({{"xlink:href", b}}), "imageUnsupported"},
      // The renderer draws no image of another namespace, not even through a `use`.
      {"A in a foreign image beside a drawn B",
       "<g xmlns=\"urn:other\">" + image({{"href", a}}) + "</g>" + image({{"href", b}}), ""},
      {"R in a foreign image", "<o:image xmlns:o=\"urn:other\" href=\"" + r + "\"/>", ""},
      // Inside a foreign element an SVG image is drawn only when a reference reaches it there.
      {"A under a foreign group beside a drawn B",
       "<o:g xmlns:o=\"urn:other\">" + image({{"href", a}}) + "</o:g>" + image({{"href", b}}), ""},
      {"R under a foreign group, drawn by a use",
       "<defs><o:g xmlns:o=\"urn:other\">" + image({{"id", "i"}, {"href", r}}) +
           "</o:g></defs><use href=\"#i\"/>",
       "imageUnsupported"},
      {"R in an SVG group under a foreign group, drawn by a use",
       "<defs><o:g xmlns:o=\"urn:other\"><g id=\"k\">" + image({{"href", r}}) +
           "</g></o:g></defs><use href=\"#k\"/>",
       "imageUnsupported"},
      // The renderer also follows a `url(` written with a CSS escape, which the rules never read.
      {"R in a pattern under a foreign group, filled through u\\72l(",
       pattern(image({{"href", r}})) + "<rect width=\"50\" height=\"40\" fill=\"u\\72l(#p)\"/>",
       "imageUnsupported"},
      {"R in a pattern under a foreign group, filled through \\55 RL(",
       pattern(image({{"href", r}})) + "<rect width=\"50\" height=\"40\" fill=\"\\55 RL(#p)\"/>",
       "imageUnsupported"},
      {"A in a pattern under a foreign group, filled through \\75rl(, beside a drawn B",
       pattern(image({{"href", a}})) + "<rect width=\"50\" height=\"40\" fill=\"\\75rl(#p)\"/>" +
           image({{"href", b}}),
       "imageUnsupported"},
      // A foreign group's fill reaches the SVG inside it: a pattern filled from it draws its picture.
      {"R in a pattern filled from a foreign group's fill",
       "<o:g xmlns:o=\"urn:other\" fill=\"url(#q)\"><pattern id=\"p\" width=\"50\" height=\"40\" "
       "patternUnits=\"userSpaceOnUse\"><rect width=\"50\" height=\"40\"/></pattern>"
       "<pattern id=\"q\" width=\"50\" height=\"40\" patternUnits=\"userSpaceOnUse\">" +
           image({{"href", r}}) + "</pattern></o:g><rect width=\"50\" height=\"40\" fill=\"url(#p)\"/>",
       "imageUnsupported"},
      // However the renderer reads the quotes and comments around an id, it is named there.
      {"R in a pattern whose id holds a bracket, filled through url(\"#q)x\")",
       "<o:g xmlns:o=\"urn:other\"><pattern id=\"q)x\" width=\"50\" height=\"40\" "
       "patternUnits=\"userSpaceOnUse\">" +
           image({{"href", r}}) + "</pattern></o:g><rect width=\"50\" height=\"40\" fill='url(\"#q)x\")'/>",
       "imageUnsupported"},
      {"R in a pattern filled from a style whose comment opens inside a string",
       pattern(image({{"href", r}})) +
           "<rect width=\"50\" height=\"40\" style='font-family:\"/*\"; fill:url(#p); stroke:\"*/\"'/>",
       "imageUnsupported"},
      // `xml` is bound to the XML namespace without a declaration.
      {"R in an xml:image", "<xml:image href=\"" + r + "\"/>", ""},
      // No namespace at all is drawn as SVG, so its picture is judged.
      {"R under an unnamespaced group", "<g xmlns=\"\">" + image({{"href", r}}) + "</g>", "imageUnsupported"},
  };
  for (const auto& c : cases) {
    write_text(images() / "drawing.svg",
               "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
               "xmlns:inkscape=\"http://www.inkscape.org/namespaces/inkscape\" width=\"50\" height=\"40\">" +
                   c.images + "</svg>");
    auto shown = guest("drawing.svg");
    EXPECT_EQ(shown ? "" : shown.error(), c.code) << c.what;
  }
}

TEST_F(WorldMediaCommands, ModelsAreReadBackAndExportedAsStored) {
  auto stored = invoke("world_write_reference_model", "{\"worldFile\":" + quoted(world()) +
                                                          ",\"name\":\"  Keep.OBJ\",\"base64\":" +
                                                          quoted(exporting::base64_encode(kObj)) + "}");
  ASSERT_TRUE(stored.ok()) << stored.error();
  auto record = json::parse(*stored);
  const std::string asset = record->as_object().find("asset")->as_string();
  EXPECT_EQ(record->as_object().find("name")->as_string(), "Keep.OBJ");
  auto model_args = [&](const std::string& name) {
    return "{\"worldFile\":" + quoted(world()) + ",\"name\":" + quoted(name);
  };
  EXPECT_EQ(invoke("world_read_reference_model", model_args(asset) + "}").value(),
            quoted(exporting::base64_encode(kObj)));

  const fs::path out = outside() / "Keep.OBJ";
  EXPECT_EQ(invoke("world_export_reference_model", model_args(asset) + ",\"outputPath\":" + quoted(out) + "}")
                .value(),
            "null");
  EXPECT_EQ(read_text(out), kObj);
  EXPECT_EQ(invoke("world_export_reference_model",
                   model_args(asset) + ",\"outputPath\":" + quoted(outside() / "Keep.glb") + "}")
                .error(),
            "Save the original as a obj file.");

  for (const std::string& name : {std::string("../world.json"), std::string("model-1234.obj"),
                                  "model-" + std::string(36, 'a') + ".obj"}) {
    EXPECT_EQ(invoke("world_read_reference_model", model_args(name) + "}").error(),
              "Invalid model reference.")
        << name;
  }
  // A link, a FIFO or one byte past 50 MiB is not a readable local asset.
  const std::string uuid = asset.substr(6, 36);
  const std::string linked = "model-" + uuid.substr(0, 35) + (uuid.back() == '0' ? "1" : "0") + ".obj";
  fs::create_symlink(out, images() / linked);
  const std::string piped = "model-00000000-0000-4000-8000-000000000000.stl";
  ASSERT_EQ(mkfifo((images() / piped).c_str(), 0600), 0);
  const std::string big = "model-00000000-0000-4000-8000-000000000001.ply";
  const int fd = ::open((images() / big).c_str(), O_CREAT | O_WRONLY, 0600);
  ASSERT_EQ(::ftruncate(fd, 52'428'801), 0);
  ::close(fd);
  for (const std::string& name : {linked, piped, big}) {
    EXPECT_EQ(invoke("world_read_reference_model", model_args(name) + "}").error(),
              "This model is not a readable local asset.")
        << name;
  }
}

}  // namespace
}  // namespace sorvel::testing
