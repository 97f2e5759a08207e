// What the EPUB writer settles before it writes a page: the playlist check comes first, chapter
// designs reach the chapter pages, and the ebook's own typography holds in designed chapters too.
// epubcheck judges the package, its part title page and headed back matter included.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "json/record.hpp"
#include "json/text.hpp"
#include "src/archive/zip_reader.hpp"
#include "src/domain/layout/pictures/raster/raster_codec.hpp"
#include "src/export/epub/epub_package.hpp"
#include "tests/support/command_output.hpp"
#include "tests/support/epubcheck.hpp"

namespace sorvel::exporting {
namespace {

namespace fs = std::filesystem;

std::vector<model::Section> outline(std::string_view text) {
  auto read = json::read_text<std::vector<model::Section>>(text);
  EXPECT_TRUE(read.ok()) << (read ? "" : read.error());
  return read ? std::move(read).value() : std::vector<model::Section>{};
}

// A book in English titled TITLE, in its one style "s", with no sections yet.
model::Book styled_book(const std::string& title) {
  model::Book book;
  book.metadata.title = title;
  book.metadata.language = "en";
  model::StyleProfile style;
  style.id = "s";
  book.style_profiles = {style};
  book.active_style_profile_id = "s";
  return book;
}

// A book of one chapter, written for the given stores.
model::Book stores_book(std::vector<model::EpubTarget> targets) {
  model::Book book = styled_book("Stores");
  book.export_settings.epub.targets = std::move(targets);
  book.sections = outline(R"([{"kind":"chapter","id":"c1","title":"One","nodes":[
      {"kind":"paragraph","id":"p1","runs":[{"text":"The tide came in."}]}]}])");
  return book;
}

class EpubPackageSteps : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::remove_all(root_);
    fs::create_directories(root_ / "assets");
  }
  void TearDown() override { fs::remove_all(root_); }

  Result<std::string> package(const model::Book& book) {
    EpubPackageRequest request;
    request.book = &book;
    request.project = root_;
    return build_epub_package(request);
  }

  // What epubcheck says of the package BYTES written as NAME, ending in "exit 0" when valid.
  std::string epubcheck_report(const std::string& name, const std::string& bytes) {
    const fs::path file = root_ / name;
    std::ofstream(file, std::ios::binary) << bytes;
    return test_support::run(test_support::epubcheck_command(file) + " 2>&1; echo \"exit $?\"");
  }

  fs::path root_ = fs::temp_directory_path() / ("sorvel-package-steps-" + std::to_string(::getpid()));
};

TEST_F(EpubPackageSteps, APlaylistThatPointsNowhereIsReportedBeforeAMissingStyle) {
  model::Book book;
  book.metadata.title = "Songs";
  book.sections = outline(R"([{"kind":"chapter","id":"c1","title":"One","nodes":[
      {"kind":"Playlist","id":"pl","tracks":[{"id":"t1","title":"","artist":"Someone"}]}]}])");
  auto bytes = package(book);
  ASSERT_FALSE(bytes);
  EXPECT_TRUE(bytes.error().starts_with("Check your playlist before exporting:")) << bytes.error();

  book.sections = outline(R"([{"kind":"chapter","id":"c1","title":"One","nodes":[]}])");
  bytes = package(book);
  ASSERT_FALSE(bytes);
  EXPECT_EQ(bytes.error(), "No style profiles defined in this book");
}

TEST_F(EpubPackageSteps, ChapterDesignsAndTheEbookTypographyReachTheChapterPages) {
  model::Book book = styled_book("Two Voices");
  book.id = "two-voices";
  book.metadata.author_name = "A. Writer";
  model::StyleProfile& style = book.style_profiles[0];
  style.typography.line_height_multiplier = 1.05f;
  style.ebook_typography = model::EbookTypographyOverride{};
  style.ebook_typography->line_height_multiplier = 1.95f;
  style.drop_cap = model::DropCapSettings{};
  style.drop_cap->enabled = true;
  style.drop_cap->lines = 3;
  model::ChapterDesign quiet;
  quiet.id = "quiet";
  quiet.name = "Quiet";
  quiet.overrides.chapter = *json::parse(R"({"firstLineIndentDisabled":true,"dropCapDisabled":true})");
  book.chapter_designs = {quiet};
  book.sections = outline(R"([
      {"kind":"chapter","id":"plain","title":"Plain","chapterNumber":1,"nodes":[
        {"kind":"paragraph","id":"p1","runs":[{"text":"The harbour lay still under the morning fog."}]}]},
      {"kind":"chapter","id":"designed","title":"Designed","chapterNumber":2,"chapterDesignId":"quiet","nodes":[
        {"kind":"paragraph","id":"p2","runs":[{"text":"Nobody spoke on the ferry that crossed at dawn."}]}]},
      {"kind":"Part","id":"later","title":"Later & After","partNumber":2,"subtitle":"Years on"},
      {"kind":"back_matter","id":"thanks","role":"acknowledgements","nodes":[]}])");

  auto bytes = package(book);
  ASSERT_TRUE(bytes) << bytes.error();
  auto zip = archive::ZipArchive::from_bytes(*bytes);
  ASSERT_TRUE(zip);
  std::string plain, designed, sheet;
  for (std::size_t i = 0; i < zip->entries().size(); ++i) {
    const std::string& name = zip->entries()[i].name;
    if (name == "OEBPS/chapter_0.xhtml") plain = *zip->read(i);
    if (name == "OEBPS/chapter_1.xhtml") designed = *zip->read(i);
    if (name == "OEBPS/styles.css") sheet = *zip->read(i);
  }
  // The design switches indents and the drop capital off for its chapter only.
  EXPECT_NE(designed.find("<body class=\"indent-off\">"), std::string::npos) << designed;
  EXPECT_EQ(designed.find("<span class=\"drop-cap-letter\""), std::string::npos) << designed;
  EXPECT_EQ(plain.find("indent-off"), std::string::npos) << plain;
  EXPECT_NE(plain.find("<span class=\"drop-cap-letter\""), std::string::npos) << plain;
  // The designed chapter's own sheet keeps the ebook's line height, as the shared sheet does.
  EXPECT_NE(sheet.find("line-height: 1.95;"), std::string::npos);
  EXPECT_NE(designed.find("line-height: 1.95;"), std::string::npos) << designed;
  EXPECT_EQ(designed.find("line-height: 1.05;"), std::string::npos) << designed;

  const std::string report = epubcheck_report("book.epub", *bytes);
  EXPECT_NE(report.find("exit 0"), std::string::npos) << report;
}

// Family names holding a backslash, a quote or a line end stay inside their CSS strings: the
// sheet reads as the author wrote it, and epubcheck finds nothing to refuse.
TEST_F(EpubPackageSteps, FamilyNamesCannotLeaveTheirStrings) {
  model::Book book = stores_book({model::EpubTarget::generic});
  book.style_profiles[0].typography.body_font_family = "Back\\";
  book.style_profiles[0].typography.heading_font_family = "O'Brien\nSans";
  auto bytes = package(book);
  ASSERT_TRUE(bytes) << bytes.error();
  auto zip = archive::ZipArchive::from_bytes(*bytes);
  ASSERT_TRUE(zip);
  std::string sheet;
  for (std::size_t i = 0; i < zip->entries().size(); ++i)
    if (zip->entries()[i].name == "OEBPS/styles.css") sheet = *zip->read(i);
  EXPECT_NE(sheet.find("body {\n  font-family: 'Back\\5c ', serif;\n  font-size: "), std::string::npos) << sheet;
  EXPECT_NE(sheet.find("font-family: 'O\\'Brien\\a Sans', serif;"), std::string::npos) << sheet;
  const std::string report = epubcheck_report("families.epub", *bytes);
  EXPECT_NE(report.find("exit 0"), std::string::npos) << report;
}

// A picture whose file has gone is left out of the package, which is still made and still valid;
// the picture that is there is carried with the size its header gives.
TEST_F(EpubPackageSteps, APictureWhoseFileIsGoneIsLeftOut) {
  model::Book book = styled_book("Gone");
  book.assets = {{"here", "here.png", "image/png", std::nullopt, std::nullopt, std::nullopt},
                 {"gone", "gone.png", "image/png", std::nullopt, std::nullopt, std::nullopt}};
  std::ofstream(root_ / "assets" / "here.png", std::ios::binary)
      << *domain::encode_png(domain::RgbaPicture{6, 4, std::vector<std::uint8_t>(6 * 4 * 4, 200)});
  book.sections = outline(R"([{"kind":"chapter","id":"c1","title":"One","nodes":[
      {"kind":"paragraph","id":"p1","runs":[{"text":"The tide came in."}]},
      {"kind":"image","id":"i1","assetId":"here"},
      {"kind":"image","id":"i2","assetId":"gone"}]}])");

  auto bytes = package(book);
  ASSERT_TRUE(bytes) << bytes.error();
  auto zip = archive::ZipArchive::from_bytes(*bytes);
  ASSERT_TRUE(zip);
  std::vector<std::string> names;
  std::string chapter;
  for (std::size_t i = 0; i < zip->entries().size(); ++i) {
    names.push_back(zip->entries()[i].name);
    if (names.back() == "OEBPS/chapter_0.xhtml") chapter = *zip->read(i);
  }
  EXPECT_NE(std::find(names.begin(), names.end(), "OEBPS/images/here.png"), names.end());
  EXPECT_EQ(std::find(names.begin(), names.end(), "OEBPS/images/gone.png"), names.end());
  EXPECT_NE(chapter.find("images/here.png"), std::string::npos) << chapter;
  EXPECT_EQ(chapter.find("gone.png"), std::string::npos) << chapter;

  const std::string report = epubcheck_report("gone.epub", *bytes);
  EXPECT_NE(report.find("exit 0"), std::string::npos) << report;
}

// Several stores write "<stem>.epub" into a folder each; a file name that is not UTF-8 gives no
// stem to carry over, so each store's file is "book.epub".
TEST_F(EpubPackageSteps, AStemThatIsNotUtf8BecomesBook) {
  const model::Book book = stores_book({model::EpubTarget::kobo, model::EpubTarget::generic});
  auto written = export_epub_for_targets(book, root_, root_ / "out" / "\xff\xfe.epub", false, nullptr);
  ASSERT_TRUE(written) << written.error();
  ASSERT_EQ(written->size(), 2u);
  EXPECT_EQ((*written)[0].path, root_ / "out" / "kobo" / "book.epub");
  EXPECT_EQ((*written)[1].path, root_ / "out" / "generic" / "book.epub");
  EXPECT_TRUE(fs::exists(root_ / "out" / "kobo" / "book.epub"));
  EXPECT_TRUE(fs::exists(root_ / "out" / "generic" / "book.epub"));
}

// A failed write takes nothing back: the store's folder made for it stays.
TEST_F(EpubPackageSteps, AFailedWriteLeavesTheStoreFolderItMade) {
  const model::Book book = stores_book({model::EpubTarget::kindle, model::EpubTarget::generic});
  // "<stem>.epub" is one character longer than a file name may be.
  const std::string stem(251, 's');
  auto written = export_epub_for_targets(book, root_, root_ / "out" / (stem + ".epub"), false, nullptr);
  ASSERT_FALSE(written);
  EXPECT_TRUE(written.error().starts_with("Cannot write output: ")) << written.error();
  EXPECT_TRUE(fs::is_directory(root_ / "out" / "kindle"));
  EXPECT_FALSE(fs::exists(root_ / "out" / "generic"));
}

// A run refused before its first write leaves the project as it was: a damaged apparatus file is
// set aside only by a run that goes on to write.
TEST_F(EpubPackageSteps, ARunRefusedBeforeWritingLeavesADamagedApparatusInPlace) {
  model::Book book;
  book.metadata.title = "Stores";
  model::StyleProfile style;
  style.id = "s";
  book.style_profiles = {style};
  book.active_style_profile_id = "s";
  book.export_settings.epub.targets = std::vector<model::EpubTarget>{};
  book.sections = outline(R"([{"kind":"chapter","id":"c1","title":"One","nodes":[]}])");
  std::ofstream(root_ / "apparatus.json") << "{ not json";
  auto written = export_epub_for_targets(book, root_, root_ / "out" / "book.epub", false, nullptr);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), "No platform targets selected for EPUB export.");
  EXPECT_TRUE(fs::exists(root_ / "apparatus.json"));
  EXPECT_EQ(std::distance(fs::directory_iterator(root_), fs::directory_iterator()), 2);  // assets too
}

}  // namespace
}  // namespace sorvel::exporting
