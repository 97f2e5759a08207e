// `sorvel invoke export_pdf` on the sample book and a generated 100,000-word novel, judged by
// outside tools: qpdf, poppler's pdfinfo, pdffonts, pdftotext and pdftoppm, and zbarimg reading
// the verification code of the rendered copyright page. Rendered pages are kept under
// <build>/test-artefacts/print for a reviewer.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "src/commands/projects/project_support.hpp"
#include "src/persistence/files/writes/atomic_write.hpp"
#include "src/persistence/projects/project_folders.hpp"
#include "tests/print/book_fixtures.hpp"
#include "tests/support/files.hpp"

namespace sorvel::commands {
// These declarations stand in for a header, so the names, namespace and return types here have to
// agree with the definitions that get linked.
std::string_view sample_book_text();
std::string_view sample_swatch_png();
std::string_view sample_map_png();
}  // namespace sorvel::commands

namespace {

namespace fs = std::filesystem;
using sorvel::test_support::slurp;

// Written into the project's certificate by add_certificate and compared later with what zbarimg
// reads off the rendered page, so both ends of the round trip use one constant.
constexpr const char* kVerifyUrl = "https://verify.example.org/c/7f3a9e2b";

struct Output {
  // Stays -1 when the pipe cannot be opened, and run also sets -1 when the command ends without a
  // normal exit, so neither case can pass for the 0 or 1 a test expects.
  int status = -1;
  std::string text;
};

// Runs the command through the shell and collects stdout and stderr together, which lets a failed
// expectation print the tool's own message. The redirection is appended to the end of the string,
// so it applies to the last command of a pipeline or list.
Output run(const std::string& command) {
  Output out;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.text.append(buffer, n);
  // The loop above has read to end of file first, so the child is not cut off while it still has
  // output to write. pclose then waits for it and returns a wait status, which has to be unpacked
  // to get the exit code.
  int status = ::pclose(pipe);
  out.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

// Wraps the text in single quotes, inside which the shell expands nothing. A single quote in the
// text closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string shell_quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}
std::string shell_quoted(const fs::path& path) { return shell_quoted(path.string()); }

class ExportPdf : public ::testing::Test {
 protected:
  // Runs once for the suite, so the tests share one scratch folder and each must use its own
  // project and output names. The process id keeps concurrent runs apart, and the removal clears
  // what an earlier process with the same id may have left.
  static void SetUpTestSuite() {
    root_ = fs::temp_directory_path() / ("sorvel-export-pdf-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_);
    artefacts_ = fs::path(SORVEL_BINARY_DIR) / "test-artefacts" / "print";
    fs::create_directories(artefacts_);
  }
  // Only the scratch folder goes; the rendered pages under artefacts_ outlive the run.
  static void TearDownTestSuite() { fs::remove_all(root_); }

  static void add_certificate(const fs::path& project) {
    std::string provenance = std::string(R"({"version":1,"enabled":true,"markInExports":true,"salt":"",)") +
                             R"("events":[],"head":"","certificate":{"id":"c1","token":"t","issuedAt":"2026-01-01",)" +
                             R"("verifyUrl":")" + kVerifyUrl + R"("}})";
    ASSERT_TRUE(sorvel::persistence::write_file_atomically(project / "provenance.json", provenance));
  }

  static fs::path export_book(const fs::path& project, const std::string& name) {
    fs::path output = root_ / (name + ".pdf");
    // Two layers of quoting: json_text makes each path a JSON string, then shell_quoted makes the
    // whole object one shell argument.
    std::string args = "{\"projectPath\":" + sorvel::commands::json_text(project.string()) +
                       ",\"outputPath\":" + sorvel::commands::json_text(output.string()) + "}";
    auto answer = run(std::string(SORVEL_PROGRAM) + " invoke export_pdf " + shell_quoted(args));
    // A non-fatal check, so the path is returned even after a failed export and the later checks
    // report on that file too.
    EXPECT_EQ(answer.status, 0) << answer.text;
    return output;
  }

  static void judge_structure(const fs::path& pdf) {
    auto check = run("qpdf --check " + shell_quoted(pdf));
    EXPECT_EQ(check.status, 0) << check.text;
    EXPECT_NE(check.text.find("No syntax or stream encoding errors"), std::string::npos) << check.text;
    auto faces = run("pdffonts " + shell_quoted(pdf));
    ASSERT_EQ(faces.status, 0) << faces.text;
    std::istringstream lines(faces.text);
    std::string line;
    int fonts = 0;
    for (int n = 0; std::getline(lines, line); ++n) {
      if (n < 2 || line.empty()) continue;
      ++fonts;
      // name type encoding emb sub uni: every face embedded.
      EXPECT_NE(line.find(" yes "), std::string::npos) << line;
    }
    // Without this, a PDF that lists no fonts would pass the loop above unchecked.
    EXPECT_GT(fonts, 0);
  }

  // TrimBox and BleedBox of pages 1 and 2 in points, as pdfinfo prints them.
  static void judge_boxes(const fs::path& pdf, double bleed_pt, double width_pt, double height_pt) {
    auto info = run("pdfinfo -box -f 1 -l 2 " + shell_quoted(pdf));
    ASSERT_EQ(info.status, 0) << info.text;
    // The four numbers are left, bottom, right and top. The pattern takes no minus sign, so a box
    // with a negative coordinate is not matched and shows up as a wrong count at the end.
    std::regex box(R"(Page\s+(\d+)\s+(TrimBox|BleedBox):\s+([\d.]+)\s+([\d.]+)\s+([\d.]+)\s+([\d.]+))");
    int found = 0;
    for (std::sregex_iterator it(info.text.begin(), info.text.end(), box), end; it != end; ++it) {
      int page = std::stoi((*it)[1]);
      std::string kind = (*it)[2];
      double l = std::stod((*it)[3]), b = std::stod((*it)[4]), r = std::stod((*it)[5]),
             t = std::stod((*it)[6]);
      ++found;
      // The bleed adds to the width once, at the outer edge, but to the height twice. With a 9 pt
      // bleed on 396 × 612 pt the bleed box is 405 × 630; the trim box runs from 0 to 396 across
      // on page 1, from 9 to 405 on page 2, and from 9 to 621 upwards on both.
      if (kind == "BleedBox") {
        EXPECT_NEAR(l, 0, 0.1);
        EXPECT_NEAR(r, width_pt + bleed_pt, 0.1);
        EXPECT_NEAR(t, height_pt + 2 * bleed_pt, 0.1);
      } else {
        // Odd pages: the bleed lies on the right (outer) edge; even pages: on the left.
        EXPECT_NEAR(l, page % 2 == 1 ? 0 : bleed_pt, 0.1) << page;
        EXPECT_NEAR(b, bleed_pt, 0.1);
        EXPECT_NEAR(r - l, width_pt, 0.1);
        EXPECT_NEAR(t - b, height_pt, 0.1);
      }
    }
    // Two pages with two boxes each. This also catches output the pattern no longer matches, which
    // would otherwise skip every check in the loop.
    EXPECT_EQ(found, 4) << info.text;
  }

  // A first page of 0 means the whole document, and last is then ignored. The closing dash sends
  // the text to stdout, where run collects it.
  static std::string text_of(const fs::path& pdf, int first = 0, int last = 0) {
    std::string range = first ? " -f " + std::to_string(first) + " -l " + std::to_string(last) : "";
    return run("pdftotext" + range + " " + shell_quoted(pdf) + " -").text;
  }

  // With -singlefile pdftoppm adds no page number to the name, so the result is exactly the prefix
  // plus .png. The same stem overwrites an earlier picture.
  static fs::path render(const fs::path& pdf, int page, const std::string& stem, int dpi = 100) {
    fs::path prefix = artefacts_ / stem;
    auto rendered =
        run("pdftoppm -png -r " + std::to_string(dpi) + " -singlefile -f " + std::to_string(page) + " -l " +
            std::to_string(page) + " " + shell_quoted(pdf) + " " + shell_quoted(prefix));
    EXPECT_EQ(rendered.status, 0) << rendered.text;
    return prefix.string() + ".png";
  }

  // The physical page whose text holds the needle.
  static int page_with(const fs::path& pdf, const std::string& needle, int pages) {
    // Pages count from 1, which leaves 0 free to mean not found. The text keeps its line breaks,
    // so the needle has to fit on one printed line.
    for (int page = 1; page <= pages; ++page) {
      if (text_of(pdf, page, page).find(needle) != std::string::npos) return page;
    }
    return 0;
  }

  // The share of grey pixels that differ by more than a quarter of the scale; 1 when the
  // pictures cannot be read or differ in size.
  static double pixel_difference(const fs::path& a, const fs::path& b) {
    auto grey = [](const fs::path& path, png_image& image, std::vector<png_byte>& pixels) {
      std::string bytes = slurp(path);
      // libpng's simplified reader wants the struct zeroed and its version set before the first
      // call.
      std::memset(&image, 0, sizeof image);
      image.version = PNG_IMAGE_VERSION;
      if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return false;
      // The format is chosen between the two read calls: the header has supplied the size by now,
      // and PNG_IMAGE_SIZE depends on both. Grey without alpha gives one byte a pixel, so the
      // buffers can be compared index by index.
      image.format = PNG_FORMAT_GRAY;
      pixels.resize(PNG_IMAGE_SIZE(image));
      return png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) != 0;
    };
    png_image first, second;
    std::vector<png_byte> p, q;
    if (!grey(a, first, p) || !grey(b, second, q)) return 1;
    // Equal sizes also make p and q equally long, which the loop below relies on when it indexes
    // both.
    if (first.width != second.width || first.height != second.height) return 1;
    std::size_t differing = 0;
    // A difference of exactly 64 does not count: 200 against 136 passes, 200 against 135 is one
    // differing pixel.
    for (std::size_t i = 0; i < p.size(); ++i) differing += std::abs(int(p[i]) - int(q[i])) > 64;
    return static_cast<double>(differing) / static_cast<double>(p.size());
  }

  static int page_count(const fs::path& pdf) {
    auto info = run("pdfinfo " + shell_quoted(pdf));
    std::smatch m;
    // The match holds iterators into info.text, so that string has to stay alive and unchanged
    // until m[1] is read.
    if (!std::regex_search(info.text, m, std::regex(R"(Pages:\s+(\d+))"))) return 0;
    return std::stoi(m[1]);
  }

  static inline fs::path root_;
  static inline fs::path artefacts_;
};

TEST_F(ExportPdf, TheSampleBookPrints) {
  auto book = sorvel::model::deserialize_book(sorvel::commands::sample_book_text());
  ASSERT_TRUE(book) << book.error();
  // The sample has no copyright page of its own; one is added so that the code can be read.
  sorvel::model::FrontMatterBlock copyright;
  copyright.id = "fm-copyright";
  copyright.role = "copyright";
  sorvel::model::Paragraph line;
  line.id = "c1";
  line.runs.emplace_back();
  line.runs.back().text = "Copyright \u00a9 2026. All rights reserved.";
  copyright.nodes.emplace_back(line);
  // Index 1 puts the page straight after the book's first section; the sample must have at least
  // one.
  book->sections.insert(book->sections.begin() + 1, copyright);
  auto created = sorvel::persistence::create_project_folder(root_, "Sample", *book, false);
  ASSERT_TRUE(created);
  ASSERT_TRUE(sorvel::persistence::write_file_atomically(created->folder / "assets" / "specimen-swatch.png",
                                                         sorvel::commands::sample_swatch_png()));
  ASSERT_TRUE(sorvel::persistence::write_file_atomically(created->folder / "assets" / "specimen-map.png",
                                                         sorvel::commands::sample_map_png()));
  add_certificate(created->folder);

  auto pdf = export_book(created->folder, "sample");
  judge_structure(pdf);
  int pages = page_count(pdf);
  EXPECT_GT(pages, 8);
  std::string text = text_of(pdf);
  for (const char* expected : {"The Specimen Book", "Contents", "Prose, Verse and Song", "Voices",
                               "Footnotes sit at the foot", "Endnotes gather at the end"}) {
    EXPECT_NE(text.find(expected), std::string::npos) << expected;
  }
  // Found by the sentence added above, so the test does not depend on how many pages come before
  // it.
  int copyright_page = page_with(pdf, "All rights reserved", pages);
  ASSERT_GT(copyright_page, 0);
  auto png = render(pdf, copyright_page, "sample-copyright", 200);
  // The parentheses keep the inner redirection in force: run appends 2>&1, which on the bare
  // command would override it and mix zbarimg's messages into the text compared below.
  auto scanned = run("(zbarimg --quiet --raw " + shell_quoted(png) + " 2>/dev/null)");
  // The raw output is the decoded address and a newline. Exact equality fails when no code is read
  // and also when a second one appears on the page.
  EXPECT_EQ(scanned.text, std::string(kVerifyUrl) + "\n");
  for (int page : {1, 3, copyright_page + 3, pages}) render(pdf, page, "sample-page-" + std::to_string(page));
}

TEST_F(ExportPdf, AHundredThousandWordNovelPrintsWithTrimAndBleed) {
  auto book = sorvel::test_support::generated_novel();
  auto project = sorvel::test_support::write_novel_project(root_, book);
  ASSERT_FALSE(project.empty());
  add_certificate(project);
  auto pdf = export_book(project, "novel");
  judge_structure(pdf);
  // 5.5 × 8.5 in with a 3.175 mm (9 pt) bleed.
  judge_boxes(pdf, 9.0, 396.0, 612.0);
  int pages = page_count(pdf);
  EXPECT_GT(pages, 250);

  // Reading order: the chapter titles in sequence (a long title may wrap; the generated titles
  // name the chapter, so no number line stands above them).
  std::string text = text_of(pdf);
  // Folding each run of white space into one space lets a title that wraps over two lines match as
  // a single string.
  std::string flowing = std::regex_replace(text, std::regex(R"(\s+)"), " ");
  std::vector<const sorvel::model::Chapter*> chapters;
  for (const auto& section : book.sections) {
    if (const auto* chapter = std::get_if<sorvel::model::Chapter>(&section)) chapters.push_back(chapter);
  }
  ASSERT_EQ(chapters.size(), 30u);
  // The contents list every title first; the openings follow the last contents line.
  std::size_t at = flowing.find(chapters.back()->title);
  // Starting one character past the last title's first appearance keeps the contents entries from
  // satisfying the search below. If that title is missing, the search starts at 0 and the loop
  // reports it.
  at = at == std::string::npos ? 0 : at + 1;
  for (const auto* chapter : chapters) {
    std::size_t found = flowing.find(chapter->title, at);
    ASSERT_NE(found, std::string::npos) << chapter->title;
    // Moving past each match makes the next title count only if it comes later, which is what
    // proves the order.
    at = found + 1;
  }
  EXPECT_NE(text.find("Tides of the first week"), std::string::npos);
  EXPECT_NE(text.find("A note on this page"), std::string::npos);
  EXPECT_NE(text.find("The harbour records of that year"), std::string::npos);

  int copyright_page = page_with(pdf, "All rights reserved", 4);
  ASSERT_GT(copyright_page, 0);
  auto png = render(pdf, copyright_page, "novel-copyright", 200);
  auto scanned = run("(zbarimg --quiet --raw " + shell_quoted(png) + " 2>/dev/null)");
  EXPECT_EQ(scanned.text, std::string(kVerifyUrl) + "\n");
  for (int page : {1, 5, 7, 8, 40, pages}) render(pdf, page, "novel-page-" + std::to_string(page));

  // Visual regression: a handful of pages against the renderings kept in the fixtures (made
  // with `pdftoppm -png -gray -r 50`); a changed layout moves whole lines and fails.
  const fs::path references = fs::path(SORVEL_SOURCE_DIR) / "tests" / "fixtures" / "print";
  for (int page : {1, 3, 6, 7, 40}) {
    fs::path prefix = artefacts_ / ("novel-regression-" + std::to_string(page));
    run("pdftoppm -png -gray -r 50 -singlefile -f " + std::to_string(page) + " -l " + std::to_string(page) +
        " " + shell_quoted(pdf) + " " + shell_quoted(prefix));
    fs::path reference = references / ("novel-page-" + std::to_string(page) + ".png");
    // Under one pixel in a hundred may differ. An unreadable picture or a changed page size scores
    // 1 and fails here as well.
    EXPECT_LT(pixel_difference(prefix.string() + ".png", reference), 0.01)
        << "page " << page << " differs from " << reference << "; the new rendering is " << prefix << ".png";
  }
}

TEST_F(ExportPdf, AFailedExportLeavesTheOldFileWhole) {
  auto book = sorvel::test_support::generated_novel({2, 800, false, false});
  // A trim height of zero is the one setting altered, and the error is expected to name the trim
  // size.
  book.export_settings.print.page_settings.trim_height_in = 0;
  auto created = sorvel::persistence::create_project_folder(root_, "Broken", book, false);
  ASSERT_TRUE(created);
  fs::path output = root_ / "kept.pdf";
  // The output path already holds a file, so the final comparison shows whether a failed export
  // touches it.
  ASSERT_TRUE(sorvel::persistence::write_file_atomically(output, "old bytes"));
  std::string args = "{\"projectPath\":" + sorvel::commands::json_text(created->folder.string()) +
                     ",\"outputPath\":" + sorvel::commands::json_text(output.string()) + "}";
  // Called directly because export_book expects exit status 0.
  auto answer = run(std::string(SORVEL_PROGRAM) + " invoke export_pdf " + shell_quoted(args));
  EXPECT_EQ(answer.status, 1);
  EXPECT_NE(answer.text.find("trim size"), std::string::npos) << answer.text;
  EXPECT_EQ(slurp(output), "old bytes");

  // A second way to fail: the project folder does not exist, and the message must repeat the path
  // it was given.
  auto missing = run(std::string(SORVEL_PROGRAM) + " invoke export_pdf " +
                     shell_quoted("{\"projectPath\":\"/no/such/book\",\"outputPath\":" +
                                  sorvel::commands::json_text((root_ / "x.pdf").string()) + "}"));
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.text.find("Project folder not found: /no/such/book"), std::string::npos) << missing.text;
}

}  // namespace
