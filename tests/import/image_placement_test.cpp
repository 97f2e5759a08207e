// Where an import's pictures go: the checks on their records and files, and the folders made
// on the way.
#include "src/import/assembly/image_placement.hpp"

#include <gtest/gtest.h>

#include "src/persistence/transactions/owner_paths.hpp"
#include "tests/persistence/temp_folder.hpp"

namespace sorvel::importers {
namespace {

namespace fs = std::filesystem;
namespace pt = sorvel::persistence::testing;

// Gives a fixture a source folder with two one-letter pictures and an empty target folder, then
// checks how image records become a plan of folders and files to write. Planning is tested by its
// exact refusals and by the entries it returns, and staging by the bytes that arrive in the
// target. The letters "A" and "B" stand for the pictures' contents, so a comparison of bytes can
// be followed by eye.
model::ImageAsset image(std::string id, std::string file, std::string mime = "image/png") {
  model::ImageAsset asset;
  asset.id = std::move(id);
  asset.filename = std::move(file);
  asset.mime_type = std::move(mime);
  return asset;
}

class ImagePlacement : public pt::TempFolderTest {
 protected:
  // The base set-up runs first because the folders made next lie under its root().
  void SetUp() override {
    pt::TempFolderTest::SetUp();
    fs::create_directories(source());
    fs::create_directories(target());
    pt::write_text(source() / "a.png", "A");
    pt::write_text(source() / "b.png", "B");
  }
  fs::path source() { return root() / "source"; }
  fs::path target() { return root() / "target"; }
  // The defaults describe a book with no pictures yet and a picture folder two levels deep,
  // neither of which exists in the target.
  Result<ImagePlacementPlan> plan(const std::vector<model::ImageAsset>& images,
                                  const std::vector<model::ImageAsset>& existing = {},
                                  const std::string& folder = "pictures/book") {
    return plan_image_placement(source(), images, existing, target(), {{"book", target()}}, folder);
  }
};

TEST_F(ImagePlacement, RefusesRecordsThatCollide) {
  // The existing records are those the book already has. The message is compared whole, so a
  // change of wording in the planner has to be made here too.
  struct Case {
    const char* what;
    std::vector<model::ImageAsset> images, existing;
    std::string error;
  };
  // For a clash of names the message gives the second of the two. Missing files are sorted by name
  // and not kept in record order: z.png comes first in the records but last in the message.
  const Case cases[] = {
      {"a repeated identity",
       {image("1", "a.png"), image("1", "b.png")},
       {},
       "The portable manuscript has missing or duplicate image identities."},
      {"an empty identity",
       {image("", "a.png")},
       {},
       "The portable manuscript has missing or duplicate image identities."},
      {"names that differ only in letter case",
       {image("1", "a.png"), image("2", "A.PNG")},
       {},
       "The portable manuscript has an invalid or duplicate image filename: A.PNG"},
      {"names that differ only in the case of a letter beyond ASCII",
       {image("1", "\u00c9t\u00e9.png"), image("2", "\u00e9t\u00e9.png")},
       {},
       "The portable manuscript has an invalid or duplicate image filename: \u00e9t\u00e9.png"},
      {"a name that climbs out",
       {image("1", "..")},
       {},
       "The portable manuscript has an invalid or duplicate image filename: .."},
      {"a name with a backslash",
       {image("1", "x\\a.png")},
       {},
       "The portable manuscript has an invalid or duplicate image filename: x\\a.png"},
      {"an identity the book gives another file",
       {image("1", "a.png")},
       {image("1", "old.png")},
       "Image a.png has an identity already used by a different target image. No images were imported."},
      {"an identity the book gives another type",
       {image("1", "a.png")},
       {image("1", "a.png", "image/jpeg")},
       "Image a.png has an identity already used by a different target image. No images were imported."},
      {"files missing, listed in order",
       {image("1", "z.png"), image("2", "a.png"), image("3", "m.png")},
       {},
       "That folder's book references images it does not contain: m.png, z.png."},
  };
  for (const auto& c : cases) {
    auto planned = plan(c.images, c.existing);
    ASSERT_FALSE(planned) << c.what;
    EXPECT_EQ(planned.error(), c.error) << c.what;
  }
}

TEST_F(ImagePlacement, PlansNewFilesAndTheFoldersOnTheWayOutermostFirst) {
  auto planned = plan({image("1", "a.png"), image("2", "b.png")}, {}, "pictures/book//");
  ASSERT_TRUE(planned) << planned.error();
  // The doubled slash at the end adds no empty folder. Outermost first matters because
  // pictures/book can only be made once pictures exists.
  ASSERT_EQ(planned->folders.size(), 2u);
  EXPECT_EQ(planned->folders[0].path, "pictures");
  EXPECT_EQ(planned->folders[1].path, "pictures/book");
  ASSERT_EQ(planned->files.size(), 2u);
  EXPECT_EQ(planned->files[0].path, "pictures/book/a.png");
  // No earlier content means the file is new; the entry's other side holds the bytes to write.
  EXPECT_FALSE(planned->files[0].before);
  EXPECT_EQ(planned->files[1].after, "B");

  // A file where the picture folder, or a folder above it, must go has its own text, after the
  // pictures were checked; a different picture under the same name has its own text too.
  pt::write_text(target() / "pictures", "not a folder");
  // The plain file could be written under this name because the planning above had created no
  // folder. It blocks the plan both as the picture folder itself and as the folder above it.
  for (const char* folder : {"pictures/book", "pictures"})
    EXPECT_EQ(plan({image("1", "a.png")}, {}, folder).error(), "The target image folder conflicts with an existing file.")
        << folder;
  // Both faults are present here, and the missing picture is the one reported.
  EXPECT_EQ(plan({image("1", "a.png"), image("2", "gone.png")}, {}, "pictures/book").error(),
            "That folder's book references images it does not contain: gone.png.");
  fs::create_directories(target() / "assets");
  pt::write_text(target() / "assets" / "a.png", "other");
  EXPECT_EQ(plan({image("1", "a.png")}, {}, "assets").error(),
            "Image a.png differs from an existing target image. No images were imported.");
  pt::write_text(target() / "assets" / "a.png", "A");
  auto same = plan({image("1", "a.png")}, {}, "assets");
  ASSERT_TRUE(same);
  // The target already holds the same bytes, so the plan succeeds with no file to write.
  EXPECT_TRUE(same->files.empty());
}

TEST_F(ImagePlacement, StagingCopiesTheBooksPictures) {
  model::Book book;
  book.assets = {image("1", "a.png"), image("2", "b.png")};
  // Staging chooses the folder itself: the pictures go into "assets" under the target.
  ASSERT_TRUE(stage_book_images(source(), book, target()));
  EXPECT_EQ(pt::read_text(target() / "assets" / "b.png"), "B");
  // Again with the same bytes: nothing to write, no failure.
  EXPECT_TRUE(stage_book_images(source(), book, target()));
  // The staged copy still holds "B", so the same name now stands for two different contents, and
  // staging refuses instead of overwriting.
  pt::write_text(source() / "b.png", "changed");
  EXPECT_EQ(stage_book_images(source(), book, target()).error(),
            "Image b.png differs from an existing target image. No images were imported.");
}

}  // namespace
}  // namespace sorvel::importers
