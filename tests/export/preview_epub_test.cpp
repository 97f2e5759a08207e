// Reading back the written preview EPUB: each way the file or its package can fail has its own
// sentence, and a file that will not open is not taken for one that holds no package.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "src/archive/zip_writer.hpp"
#include "src/export/preview/screen_reader.hpp"
#include "tests/persistence/temp_folder.hpp"

namespace sorvel::exporting {
namespace {

namespace fs = std::filesystem;
namespace pt = sorvel::persistence::testing;

constexpr const char* kSection = "<html><body><h1>One</h1><p>Text</p></body></html>";
constexpr const char* kPackage =
    "<package><metadata><meta property=\"schema:accessMode\">textual</meta></metadata></package>";

// A package of the named entries; `locked` is marked encrypted in the directory, which no reader
// can open.
std::string package(std::optional<std::string> section, std::optional<std::string> opf,
                    const std::string& locked = "") {
  archive::ZipWriter zip;
  EXPECT_TRUE(zip.add_stored("mimetype", "application/epub+zip"));
  if (section) {
    EXPECT_TRUE(zip.add_deflated("OEBPS/ch.xhtml", *section));
  }
  if (opf) {
    EXPECT_TRUE(zip.add_deflated("OEBPS/content.opf", *opf));
  }
  std::string bytes = zip.finish();
  if (!locked.empty()) {
    const std::string header = std::string("PK\x01\x02", 4);
    for (std::size_t at = bytes.find(header); at != std::string::npos; at = bytes.find(header, at + 4))
      if (bytes.compare(at + 46, locked.size(), locked) == 0) bytes[at + 8] |= 0x01;
  }
  return bytes;
}

class PreviewEpub : public pt::TempFolderTest {
 protected:
  Result<std::string> read() { return read_preview_epub({root() / "preview.epub", "ch.xhtml"}, "en"); }
  void place(const std::string& bytes) { pt::write_text(root() / "preview.epub", bytes); }
};

TEST_F(PreviewEpub, EachFailureHasItsOwnSentence) {
  const std::string bad_utf8 = "<p>\xff</p>";
  const struct {
    const char* what;
    std::string bytes;
    const char* error;
  } cases[] = {
      {"no package", "not a zip at all", "The EPUB could not be read."},
      {"no section document", package(std::nullopt, kPackage),
       "The generated EPUB did not contain the section document it reported."},
      {"section document that cannot be opened", package(kSection, kPackage, "OEBPS/ch.xhtml"),
       "The section document could not be read."},
      {"section document not UTF-8", package(bad_utf8, kPackage), "The section document could not be read."},
      {"no package document", package(kSection, std::nullopt), "The generated EPUB has no package metadata file."},
      {"package document that cannot be opened", package(kSection, kPackage, "OEBPS/content.opf"),
       "The generated EPUB metadata could not be read."},
      {"package document not UTF-8", package(kSection, bad_utf8),
       "The generated EPUB metadata could not be read."},
  };
  for (const auto& c : cases) {
    place(c.bytes);
    auto answer = read();
    ASSERT_FALSE(answer) << c.what;
    EXPECT_EQ(answer.error(), c.error) << c.what;
  }
  place(package(kSection, kPackage));
  auto script = read();
  ASSERT_TRUE(script) << script.error();
  EXPECT_NE(script->find("\"accessMode\":[\"textual\"]"), std::string::npos) << *script;
}

// The preview's own EPUB is read whole: a long chapter of one line said again and again packs
// far tighter than archives from elsewhere are let to, and is still read.
TEST_F(PreviewEpub, ALongChapterOfOneRepeatedLineIsRead) {
  std::string chapter = "<html><body><h1>One</h1>";
  while (chapter.size() < 3'000'000) chapter += "<p>All work and no play makes Jack a dull boy.</p>";
  chapter += "<p>The end.</p></body></html>";
  place(package(chapter, kPackage));
  auto script = read();
  ASSERT_TRUE(script) << script.error();
  EXPECT_NE(script->find("{\"kind\":\"paragraph\",\"text\":\"The end.\"}"), std::string::npos);
}

// The preview starts from the project folder: it checks it and reads its saved book itself.
TEST_F(PreviewEpub, TheScriptStartsFromTheProjectFolder) {
  EXPECT_EQ(build_screen_reader_script((root() / "gone").string(), "ch").error(), "The project folder is missing.");
  fs::create_directory(root() / "damaged");
  pt::write_text(root() / "damaged" / "manifest.json", "{ damaged");
  EXPECT_EQ(build_screen_reader_script((root() / "damaged").string(), "ch").error(),
            "The saved book could not be read.");
}

TEST_F(PreviewEpub, AFileThatCannotBeOpenedIsNotTakenForADamagedPackage) {
  // Nothing there, a folder in its place, a link to nothing.
  EXPECT_EQ(read().error(), "The EPUB could not be opened.");
  fs::create_directory(root() / "preview.epub");
  EXPECT_EQ(read().error(), "The EPUB could not be opened.");
  fs::remove(root() / "preview.epub");
  fs::create_symlink(root() / "gone.epub", root() / "preview.epub");
  EXPECT_EQ(read().error(), "The EPUB could not be opened.");
  fs::remove(root() / "preview.epub");

  // A sound package that is there but cannot be opened: no file descriptor is left.
  place(package(kSection, kPackage));
  rlimit before{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
  rlimit none = before;
  none.rlim_cur = 0;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &none), 0);
  auto answer = read();
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &before), 0);
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), "The EPUB could not be opened.");
  EXPECT_TRUE(read());
}

}  // namespace
}  // namespace sorvel::exporting
