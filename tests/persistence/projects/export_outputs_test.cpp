#include "src/persistence/projects/export_outputs.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/persistence/temp_folder.hpp"

namespace sorvel::persistence {
namespace {

namespace fs = std::filesystem;
using testing::write_text;

class ExportOutputs : public testing::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    book_ = root() / "Harbour.bookproj";
    fs::create_directories(book_ / "assets");
    fs::create_directories(book_ / "exports" / "old");
    write_text(
        book_ / "manifest.json",
        R"({"version":"2","projectId":"p","name":"Harbour","createdAt":"","updatedAt":"",)"
        R"("bookFile":"book.json","stylesFile":"styles.json","assetsDir":"assets/","exportsDir":"exports/"})");
    write_text(book_ / "book.json", "{}");
    write_text(book_ / "assets" / "cover.png", "png");
    fs::create_directory(root() / "elsewhere");
  }
  static std::string refusal(const std::string& name) {
    return "“" + name +
           "” is in the book's own folder, where the book keeps its files. Save the export in the book's "
           "exports folder or outside the book's folder.";
  }
  fs::path book_;
};

// Every way of naming a place in the book's folder outside its exports folder is refused, and
// every way of naming the exports folder or a place outside the book is let through.
TEST_F(ExportOutputs, OnlyTheExportsFolderOfABookTakesExports) {
  fs::create_directory_symlink(book_, root() / "shortcut");
  fs::create_symlink(book_ / "book.json", book_ / "exports" / "linked-book.txt");
  fs::create_directory_symlink(book_ / "assets", book_ / "exports" / "linked-assets");
  fs::create_directory_symlink(root() / "elsewhere", book_ / "exports" / "outward");
  struct Case {
    fs::path target;
    std::string refused;  // empty: allowed
  } cases[] = {
      {book_ / "book.json", "book.json"},
      {book_ / "manifest.json", "manifest.json"},
      {book_ / "styles.json", "styles.json"},
      {book_ / "apparatus.json", "apparatus.json"},  // a side file not made yet
      {book_ / "assets" / "cover.png", "assets/cover.png"},
      {book_ / "assets" / "kindle" / "book.epub", "assets/kindle/book.epub"},
      {book_, "Harbour.bookproj"},
      {book_ / "kindle", "kindle"},
      {book_ / "exports" / ".." / "book.json", "book.json"},
      {book_ / "exports" / "new" / ".." / ".." / "book.json", "book.json"},
      {root() / "shortcut" / "book.json", "book.json"},
      {root() / "shortcut" / "exports" / ".." / "styles.json", "styles.json"},
      {book_ / "exports" / "linked-book.txt", "book.json"},
      {book_ / "exports" / "linked-assets" / "x.epub", "assets/x.epub"},
      {book_ / "exports" / "book.txt", ""},
      {book_ / "exports" / "old" / "book.txt", ""},
      {book_ / "exports" / "kindle" / "book.epub", ""},
      {book_ / "exports", ""},
      {book_ / "exports/", ""},
      {root() / "shortcut" / "exports" / "book.txt", ""},
      {book_ / "exports" / "outward" / "book.txt", ""},
      {root() / "elsewhere" / "book.json", ""},
      {root() / "Harbour.txt", ""},
  };
  for (const Case& c : cases) {
    auto checked = ensure_output_outside_book_files(c.target);
    if (c.refused.empty())
      EXPECT_TRUE(checked) << c.target << ": " << (checked ? "" : checked.error());
    else
      EXPECT_EQ(checked ? std::string("allowed") : checked.error(), refusal(c.refused)) << c.target;
  }
  EXPECT_EQ(testing::read_text(book_ / "book.json"), "{}");
}

// A path given relative to the current folder is judged where it leads.
TEST_F(ExportOutputs, RelativePathsAreJudgedFromTheCurrentFolder) {
  const fs::path before = fs::current_path();
  fs::current_path(book_ / "exports");
  auto inside = ensure_output_outside_book_files("../book.json");
  auto exports = ensure_output_outside_book_files("book.txt");
  fs::current_path(before);
  EXPECT_EQ(inside ? std::string("allowed") : inside.error(), refusal("book.json"));
  EXPECT_TRUE(exports);
}

// The manifest names the exports folder; one that names no folder inside the book keeps the
// usual one. A folder is a book's by its name or by a manifest that reads as a book's.
TEST_F(ExportOutputs, TheManifestNamesTheExportsFolderOfAnyBookFolder) {
  const fs::path book = root() / "Plain folder";
  fs::create_directories(book / "out");
  const std::string head =
      R"({"version":"2","projectId":"p","name":"Plain","createdAt":"","updatedAt":"","bookFile":"book.json",)"
      R"("stylesFile":"styles.json","assetsDir":"assets/","exportsDir":)";
  write_text(book / "manifest.json", head + R"("out/"})");
  EXPECT_TRUE(ensure_output_outside_book_files(book / "out" / "book.txt"));
  EXPECT_FALSE(ensure_output_outside_book_files(book / "exports" / "book.txt"));
  EXPECT_FALSE(ensure_output_outside_book_files(book / "book.json"));
  write_text(book / "manifest.json", head + R"("../"})");
  EXPECT_FALSE(ensure_output_outside_book_files(book / "book.json"));
  EXPECT_TRUE(ensure_output_outside_book_files(book / "exports" / "book.txt"));
  // Some other program's manifest makes no book of its folder.
  write_text(book / "manifest.json", R"({"name":"a web page"})");
  EXPECT_TRUE(ensure_output_outside_book_files(book / "book.json"));
  // A damaged manifest in a folder named as a book's still keeps the book's files.
  write_text(book_ / "manifest.json", "{");
  EXPECT_FALSE(ensure_output_outside_book_files(book_ / "book.json"));
  EXPECT_TRUE(ensure_output_outside_book_files(book_ / "exports" / "book.txt"));
}

// A book kept inside another book's folder: both must allow the place.
TEST_F(ExportOutputs, EveryBookAroundThePathMustAllowIt) {
  const fs::path inner = book_ / "snapshots" / "Copy.bookproj";
  fs::create_directories(inner / "exports");
  EXPECT_FALSE(ensure_output_outside_book_files(inner / "exports" / "book.txt"));
  const fs::path kept = book_ / "exports" / "Copy.bookproj";
  fs::create_directories(kept / "exports");
  EXPECT_TRUE(ensure_output_outside_book_files(kept / "exports" / "book.txt"));
  EXPECT_FALSE(ensure_output_outside_book_files(kept / "book.json"));
}

}  // namespace
}  // namespace sorvel::persistence
