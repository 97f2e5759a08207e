// A whole EPUB whose chapters open with a point of view, header pictures above and below the
// title and a page of their own, with footnotes numbered per chapter or through the book:
// epubcheck judges the package, the chapter pages show the numbers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "src/archive/zip_reader.hpp"
#include "src/export/epub/epub_package.hpp"
#include "tests/print/book_fixtures.hpp"
#include "tests/support/command_output.hpp"
#include "tests/support/epubcheck.hpp"

namespace sorvel::exporting {
namespace {

namespace fs = std::filesystem;

// Debian's epubcheck: its report, ending in its exit status.
std::string epubcheck(const fs::path& file) {
  // Standard error is folded into the captured text, and the `;` runs echo even when the check
  // fails, so the status is the last line whatever the report says: a pass ends in "exit 0" and a
  // newline.
  return test_support::run(test_support::epubcheck_command(file) + " 2>&1; echo \"exit $?\"");
}

model::TextRun text(std::string words) {
  model::TextRun run;
  run.text = std::move(words);
  return run;
}
// The id has to equal that of a note in the same chapter. The asterisk is a placeholder that
// numbering is expected to replace.
model::TextRun ref(const std::string& id) {
  model::TextRun run = text("*");
  run.footnote_ref = id;
  return run;
}
model::ContentNode note(const std::string& id, const std::string& words) {
  model::FootnoteNode n;
  n.id = id;
  n.marker = "*";
  n.content = {text(words)};
  return n;
}
model::ContentNode paragraph(const std::string& id, std::vector<model::TextRun> runs) {
  model::Paragraph p;
  p.id = id;
  p.runs = std::move(runs);
  return p;
}

// Each test starts from the same two-chapter book, changes its style profile, then calls
// export_package, which reads the book as it stands at that moment.
class ChapterPackage : public ::testing::Test {
 protected:
  void SetUp() override {
    // Clears what an earlier run with the same process id may have left behind, before the folders
    // are made again.
    fs::remove_all(root_);
    fs::create_directories(root_ / "book/assets");
    book_.id = "harbour-lights";
    book_.metadata.title = "Harbour Lights";
    book_.metadata.author_name = "A. Writer";
    book_.metadata.language = "en";
    model::StyleProfile style;
    style.id = "s";
    style.show_chapter_pov = true;
    style.chapter_header_own_page = true;
    // The list holds a copy of the style, so later changes must go through
    // book_.style_profiles[0]. The active id below has to match the profile's id.
    book_.style_profiles = {style};
    book_.active_style_profile_id = "s";
    test_support::add_png_asset(book_, root_ / "book", "below", test_support::banded_png(300, 100));
    test_support::add_png_asset(book_, root_ / "book", "above", test_support::banded_png(400, 200));

    model::Chapter storm;
    storm.id = "storm";
    storm.title = "The Storm";
    storm.chapter_number = 1;
    storm.pov = "Mara";
    storm.subtitle = "Before the lights";
    storm.header_image_asset_id = "below";
    storm.header_image_placement = "below-title";
    storm.header_image_width_pct = 60;
    // Two notes here and one in the next chapter: the third note is the one whose number depends
    // on the numbering scheme.
    storm.nodes = {paragraph("s1", {text("The boats came in late"), ref("a"), text(" and the wind rose"),
                                    ref("b"), text(".")}),
                   note("a", "Note Alpha."), note("b", "Note Beta.")};
    model::Chapter calm;
    calm.id = "calm";
    calm.title = "The Calm";
    calm.chapter_number = 2;
    calm.pov = "Ellis";
    calm.header_image_asset_id = "above";
    calm.nodes = {paragraph("c1", {text("Morning found the harbour still"), ref("c"), text(".")}),
                  note("c", "Note Gamma.")};
    book_.sections = {storm, calm};
  }
  void TearDown() override { fs::remove_all(root_); }

  // The package written to a file, and the text of every chapter page joined.
  std::string export_package(const fs::path& file) {
    EpubPackageRequest request;
    request.book = &book_;
    request.project = root_ / "book";
    auto bytes = build_epub_package(request);
    // EXPECT and a plain return, because ASSERT macros cannot be used in a function that returns a
    // value. The error is read only when the build failed.
    EXPECT_TRUE(bytes) << bytes.error();
    if (!bytes) return {};
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // epubcheck opens it.
    std::ofstream(file, std::ios::binary) << *bytes;
    auto zip = archive::ZipArchive::from_bytes(*bytes);
    EXPECT_TRUE(zip);
    std::string pages;
    // An archive that did not open ends the loop at once and leaves the pages empty. Pages are
    // joined in the order of the archive's entries.
    for (std::size_t i = 0; zip && i < zip->entries().size(); ++i)
      if (zip->entries()[i].name.starts_with("OEBPS/chapter_")) pages += *zip->read(i);
    return pages;
  }

  // The process id keeps test processes running side by side out of each other's folders.
  fs::path root_ = fs::temp_directory_path() / ("sorvel-chapter-package-" + std::to_string(::getpid()));
  model::Book book_;
};

TEST_F(ChapterPackage, OpenersWithPointOfViewAndHeaderPicturesPassEpubcheck) {
  // The bare-number opener's rules and the heading sizes go through epubcheck's reading of the sheet.
  model::StyleProfile& style = book_.style_profiles[0];
  style.chapter_number_format = "number";
  style.chapter_opener_sink_lines = 3;
  model::HeadingStyleRule h1;
  h1.level = 1;
  h1.font_size_pt = 24;
  h1.font_weight = "700";
  h1.spacing_before_em = 4;
  h1.spacing_after_em = 2;
  h1.text_align = "left";
  // Starts as a copy of the first rule, so weight, spacing and alignment carry over unless set
  // again below.
  model::HeadingStyleRule h2 = h1;
  h2.level = 2;
  h2.font_size_pt = 15;
  h2.small_caps = true;
  h2.tracking_em = 0.05f;
  style.heading_rules = {h1, h2};
  const fs::path file = root_ / "openers.epub";
  const std::string pages = export_package(file);
  const std::string check = epubcheck(file);
  EXPECT_TRUE(check.ends_with("exit 0\n")) << check;
  EXPECT_NE(
      pages.find(
          "<p class=\"chapter-number\">1</p>\n<p class=\"chapter-pov\" style=\"text-align:left\">Mara</p>"),
      std::string::npos)
      << pages;
  // The 60% is the width set on the first chapter's picture.
  EXPECT_NE(pages.find(
                "<img class=\"chapter-ornament-img\" src=\"images/below.png\" alt=\"\" role=\"presentation\" "
                "style=\"width:60%\"/>"),
            std::string::npos);
  // Only the start of the name is matched, so the rest of it may change freely.
  EXPECT_NE(pages.find("src=\"images/opener-"), std::string::npos) << "the composed picture above the title";
  EXPECT_NE(pages.find("class=\"chapter-opener-break\""), std::string::npos);
}

TEST_F(ChapterPackage, FootnotesRestartInEachChapterOrRunOn) {
  // Storm's notes take 1 and 2; Calm's single note is then 1 when numbering restarts and 3 when it
  // runs on.
  const struct {
    const char* scheme;
    const char* gamma;
  } cases[] = {{"per_chapter", "<sup>1</sup> Note Gamma."}, {"continuous", "<sup>3</sup> Note Gamma."}};
  for (const auto& c : cases) {
    // SetUp runs once for the whole test, not for each case, so both the scheme and the exported
    // file are overwritten here.
    book_.style_profiles[0].note_numbering = c.scheme;
    const std::string pages = export_package(root_ / "notes.epub");
    EXPECT_NE(pages.find("<sup>1</sup> Note Alpha."), std::string::npos) << c.scheme;
    EXPECT_NE(pages.find("<sup>2</sup> Note Beta."), std::string::npos) << c.scheme;
    EXPECT_NE(pages.find(c.gamma), std::string::npos) << c.scheme << "\n" << pages;
    // Every note's text begins with "Note", so this would find a stored asterisk left in place of
    // a number.
    EXPECT_EQ(pages.find("* Note"), std::string::npos) << c.scheme;
  }
}

}  // namespace
}  // namespace sorvel::exporting
