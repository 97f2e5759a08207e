// Dropped book folders read back as prepared books: a project folder, a bare book.json with its
// pictures, and the folders that must be refused.
#include <gtest/gtest.h>

#include <fstream>

#include "json/text.hpp"
#include "src/import/assembly/manuscript_preparation.hpp"
#include "src/import/portable/portable_bundle.hpp"
#include "src/persistence/files/path_checks.hpp"
#include "tests/persistence/projects/project_fixture.hpp"

namespace sorvel::importers {
namespace {

namespace fs = std::filesystem;
namespace pt = sorvel::persistence::testing;

const std::string kAssetA = R"({"id":"img-a","filename":"a.png","mimeType":"image/png"})";
const std::string kAssetB = R"({"id":"img-b","filename":"b.png","mimeType":"image/png"})";

// The fixture book with these image records.
std::string book_with_assets(const std::string& assets) {
  std::string text = pt::book_text();
  return text.replace(text.find(R"("assets":[])"), 11, R"("assets":[)" + assets + "]");
}

class PortableImport : public pt::ProjectTest {
 protected:
  fs::path bundle(const std::string& name, const std::string& book_json) {
    const fs::path folder = root() / name;
    fs::create_directories(folder / "assets");
    std::ofstream(folder / "book.json", std::ios::binary) << book_json;
    return folder;
  }
  fs::path staging() {
    fs::create_directories(root() / "stage");
    return root() / "stage";
  }
  Result<PreparedManuscript> prepare(const fs::path& source) {
    return prepare_manuscript(source, staging(), "portable", ChapterSplit::Automatic, {});
  }
};

TEST_F(PortableImport, ReadsAProjectFolderOrABookFileWithItsPictures) {
  // A project folder: its manifest names the book file and the picture folder.
  const fs::path project = make_project("Dropped");
  auto from_project = prepare(project);
  ASSERT_TRUE(from_project) << from_project.error();
  EXPECT_EQ(from_project->book, pt::book_from(pt::read_text(project / "book.json")));

  // A bare book.json: its pictures come from "assets" into the staging folder.
  const fs::path folder = bundle("loose", book_with_assets(kAssetA + "," + kAssetB));
  std::ofstream(folder / "assets" / "a.png", std::ios::binary) << "A-bytes";
  std::ofstream(folder / "assets" / "b.png", std::ios::binary) << "B-bytes";
  auto loose = prepare(folder);
  ASSERT_TRUE(loose) << loose.error();
  EXPECT_EQ(loose->book.assets.size(), 2u);
  EXPECT_EQ(pt::read_text(staging() / "assets" / "a.png"), "A-bytes");
  EXPECT_EQ(pt::read_text(staging() / "assets" / "b.png"), "B-bytes");
  // Staging the same pictures again writes nothing and succeeds; other bytes under a name refuse.
  EXPECT_TRUE(prepare(folder));
  std::ofstream(staging() / "assets" / "b.png", std::ios::binary) << "other";
  EXPECT_EQ(prepare(folder).error(),
            "Image b.png differs from an existing target image. No images were imported.");
}

TEST_F(PortableImport, RefusesWhatIsNoBookOfItsOwn) {
  const fs::path missing =
      bundle("missing", book_with_assets(R"({"id":"i1","filename":"z.png","mimeType":"image/png"},)"
                                         R"({"id":"i2","filename":"x.png","mimeType":"image/png"},)"
                                         R"({"id":"i3","filename":"y.png","mimeType":"image/png"})"));
  std::ofstream(missing / "assets" / "y.png") << "y";
  const fs::path colliding = bundle(
      "colliding", book_with_assets(kAssetA + R"(,{"id":"i9","filename":"A.PNG","mimeType":"image/png"})"));
  const fs::path climbing =
      bundle("climbing", book_with_assets(R"({"id":"i1","filename":"../x.png","mimeType":"image/png"})"));
  const fs::path twice = bundle("twice", book_with_assets(kAssetA + "," + kAssetA));
  const fs::path branch_book = bundle(
      "branch-book",
      pt::book_text(
          "", R"("experimentalBranch":{"id":"b1","name":"B","baseBookId":"book-1","baseWorldId":"w1"},)"));
  const fs::path in_branch = bundle("branch/copy", pt::book_text());
  std::ofstream(root() / "branch" / "branch.json") << "{}";
  const fs::path damaged = bundle("damaged", "{\"id\":");
  const fs::path latin1 = bundle("latin1", "{\"id\":\"caf\xe9\"}");
  fs::create_directories(root() / "empty");
  // Without a manifest the book file is "book.json", resolved below the folder: a folder there
  // cannot be read, a link is refused.
  fs::create_directories(root() / "folder-book" / "book.json");
  fs::create_directories(root() / "linked-book" / "assets");
  std::ofstream(root() / "linked-book" / "real.json") << pt::book_text();
  fs::create_symlink("real.json", root() / "linked-book" / "book.json");

  const struct {
    fs::path source;
    std::string error;
  } cases[] = {
      {missing, "That folder's book references images it does not contain: x.png, z.png."},
      {colliding, "The portable manuscript has an invalid or duplicate image filename: A.PNG"},
      {climbing, "The portable manuscript has an invalid or duplicate image filename: ../x.png"},
      {twice, "The portable manuscript has missing or duplicate image identities."},
      {in_branch, "PORTABLE_BRANCH_SOURCE"},
      {branch_book, "PORTABLE_BRANCH_SOURCE"},
      {damaged, "PORTABLE_DAMAGED:book.json"},
      {latin1, "PORTABLE_UNREADABLE:book.json"},
      {root() / "empty", "NOT_A_PORTABLE_BUNDLE"},
      {root() / "folder-book", "PORTABLE_UNREADABLE:book.json"},
      {root() / "linked-book", "Transaction paths cannot contain symlinks"},
  };
  for (const auto& c : cases) {
    auto prepared = prepare(c.source);
    ASSERT_FALSE(prepared) << c.source;
    EXPECT_EQ(prepared.error(), c.error) << c.source;
  }
  EXPECT_FALSE(fs::exists(staging() / "assets"));
}

// A name holding a NUL names no entry: no branch.json is found before the NUL, and the folder
// named by the part before it is not read.
TEST_F(PortableImport, ANameHoldingANulIsNotTheFolderBeforeIt) {
  const fs::path folder = bundle("before-nul", pt::book_text());
  const fs::path named = folder.native() + std::string("\0x", 2);
  EXPECT_FALSE(is_in_branch_folder(named));
  auto prepared = prepare(named);
  ASSERT_FALSE(prepared);
  EXPECT_EQ(prepared.error(), persistence::refuse_nul(named).error());
}

}  // namespace
}  // namespace sorvel::importers
