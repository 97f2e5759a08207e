// Importing a picture into a World's images folder: the free name it is stored under, what is
// refused and that nothing stored is ever replaced; reading a stored map's failures; and the
// picture file-name rules.
#include "src/persistence/world/assets/map_images.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "tests/persistence/temp_folder.hpp"

namespace sorvel::persistence::testing {
namespace {

namespace fs = std::filesystem;

class MapImageImportTest : public TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    fs::create_directories(root() / "Book");
    write_text(world(), "{}");
    fs::create_directories(root() / "Pictures");
  }
  fs::path world() const { return root() / "Book/world.json"; }
  fs::path images() const { return root() / "Book/world"; }
  fs::path picture(const std::string& name, const std::string& bytes = "\x89PNG picture") {
    write_text(root() / "Pictures" / name, bytes);
    return root() / "Pictures" / name;
  }
};

TEST_F(MapImageImportTest, StoresUnderTheFirstFreeNameAndKeepsWhatIsThere) {
  fs::create_directories(images());
  write_text(images() / "Coast.JPG", "old");
  write_text(images() / "Coast-2.JPG", "old two");
  auto stored = import_map_image(world(), picture("Coast.JPG", "new"));
  ASSERT_TRUE(stored.ok()) << stored.error();
  EXPECT_EQ(*stored, "Coast-3.JPG");
  EXPECT_EQ(read_text(images() / "Coast-3.JPG"), "new");
  EXPECT_EQ(read_text(images() / "Coast.JPG"), "old");
  EXPECT_EQ(read_text(images() / "Coast-2.JPG"), "old two");

  // A World without its images folder yet gets one, and the picture keeps its own name.
  fs::remove_all(images());
  auto first = import_map_image(world(), picture("Harbour.png"));
  ASSERT_TRUE(first.ok()) << first.error();
  EXPECT_EQ(*first, "Harbour.png");
  EXPECT_TRUE(fs::is_regular_file(images() / "Harbour.png"));
}

TEST_F(MapImageImportTest, GivesUpAfterTheNineHundredAndNinetyEighthName) {
  fs::create_directories(images());
  write_text(images() / "m.png", "");
  for (int n = 2; n <= 997; ++n) write_text(images() / ("m-" + std::to_string(n) + ".png"), "");
  auto last = import_map_image(world(), picture("m.png"));
  ASSERT_TRUE(last.ok()) << last.error();
  EXPECT_EQ(*last, "m-998.png");
  auto refused = import_map_image(world(), picture("m.png"));
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "Too many images with that name.");
  EXPECT_FALSE(fs::exists(images() / "m-999.png"));
}

TEST_F(MapImageImportTest, RefusesWhatIsNotAPictureFileOrHasNoName) {
  const struct {
    fs::path source;
    std::string message;
  } cases[] = {
      {"", "That file has no name."},
      {"/", "That file has no name."},
      {"notes.gif", "Sorvel reads png, jpg, jpeg, webp, svg maps. That file is something else."},
      {"png", "Sorvel reads png, jpg, jpeg, webp, svg maps. That file is something else."},
  };
  for (const auto& c : cases) {
    auto refused = import_map_image(world(), c.source);
    ASSERT_FALSE(refused.ok()) << c.source;
    EXPECT_EQ(refused.error(), c.message) << c.source;
  }
  EXPECT_FALSE(fs::exists(images()));
}

TEST_F(MapImageImportTest, ReadsOnlyARegularFileAndLeavesNoPartOfAFailedCopy) {
  const fs::path fifo = root() / "Pictures/pipe.png";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  auto refused = import_map_image(world(), fifo);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().rfind("Could not copy that image into the world: ", 0), 0u) << refused.error();
  auto missing = import_map_image(world(), root() / "Pictures/none.png");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().rfind("Could not copy that image into the world: ", 0), 0u) << missing.error();
  EXPECT_TRUE(fs::is_empty(images()));
}

// A numbered name the system cannot even look up (here one past the longest file name) is tried,
// not skipped: the copy answers with the system's reason instead of running out of numbers.
// The folder's failure is told in the system's words, with its error number, as every other.
TEST_F(MapImageImportTest, AnImagesFolderThatCannotBeMadeSaysWhyInTheSystemsWords) {
  write_text(root() / "Book/world", "a file where the folder goes");
  auto refused = import_map_image(world(), picture("m.png"));
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().rfind("Could not create the world images folder: ", 0), 0u) << refused.error();
  EXPECT_NE(refused.error().find("(os error "), std::string::npos) << refused.error();
}

TEST_F(MapImageImportTest, ANameThatCannotBeLookedUpIsTriedAndTheCopySaysWhy) {
  const std::string longest = std::string(251, 'm') + ".png";  // 255 bytes; "-2" makes 257
  fs::create_directories(images());
  write_text(images() / longest, "old");
  auto refused = import_map_image(world(), picture(longest, "new"));
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().rfind("Could not copy that image into the world: ", 0), 0u) << refused.error();
  EXPECT_NE(refused.error().find("File name too long"), std::string::npos) << refused.error();
  EXPECT_EQ(read_text(images() / longest), "old");
}

// Reading a stored map: a folder answers with the system's words, a FIFO with Sorvel's own.
TEST_F(MapImageImportTest, ReadingAFolderOrAFifoSaysWhyNot) {
  fs::create_directories(images() / "folder.png");
  ASSERT_EQ(mkfifo((images() / "pipe.png").c_str(), 0600), 0);
  const struct {
    const char* name;
    std::string message;
  } cases[] = {
      {"folder.png", "Could not read that map: Is a directory (os error 21)"},
      {"pipe.png", "Could not read that map: the picture is not a regular file, so Sorvel will not read it."},
      {"none.png", "Could not read that map: No such file or directory (os error 2)"},
  };
  for (const auto& c : cases) {
    auto read = read_map_image(world(), c.name);
    ASSERT_FALSE(read.ok()) << c.name;
    EXPECT_EQ(read.error(), c.message) << c.name;
  }
}

TEST(PictureFileNames, FollowTheirRules) {
  for (const char* name : {"map.png", "a.b.SVG", "x.JpEg", "y.webp", "z.jpg"})
    EXPECT_TRUE(is_picture_file_name(name)) << name;
  for (const char* name : {"png", "map.", "map.gif", "", "map.png.txt"})
    EXPECT_FALSE(is_picture_file_name(name)) << name;
  EXPECT_TRUE(is_plain_file_name("map.png"));
  for (const char* name : {"", ".", "..", "a/b.png", "a\\b.png", "c:map.png", "~map.png"}) {
    EXPECT_FALSE(is_plain_file_name(name)) << name;
  }
}

}  // namespace
}  // namespace sorvel::persistence::testing
