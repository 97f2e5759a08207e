// A branch of the sample book, under a name full of markup, exported through `sorvel invoke`:
// every format names the branch (epubcheck, pdfinfo and pandoc judge the files), and the book on
// its main line carries no mark.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/export/sample_book_fixture.hpp"

namespace sorvel::test_support {
namespace {
namespace fs = std::filesystem;

constexpr const char* kNotice =
    "This export was created from an experimental branch. Its changes may differ from canon.";
// The branch name the tests give, and the text naming the branch in the exports.
constexpr const char* kHostileName = "<b>Nord & \"S\u00fcd\"</b>'";
const std::string kIdentityTitle = std::string("Experimental branch: ") + kHostileName;

std::string one_line(std::string text) {
  for (char& c : text)
    if (c == '\n') c = ' ';
  return text;
}

class BranchExports : public SampleBookTest {
 protected:
  void SetUp() override {
    SampleBookTest::SetUp();
    seconds_allowed_ = 240;
    fs::create_directories(root_ / "exports");
  }
  // The working copy of a new branch of the sample book (which needs a World to branch with it).
  std::string make_branch() {
    spit(fs::path(project_) / "world.json", R"({"id":"world-1","name":"Marches","createdAt":"c","updatedAt":"u"})");
    const std::string project = "\"projectPath\":" + json_string(project_);
    const auto source = invoke("branch_source", "{" + project + "}");
    EXPECT_EQ(source.status, 0) << source.err;
    const auto created = ok("branch_create", "{" + project + ",\"name\":" + json_string(kHostileName) +
                                                 ",\"expected\":" + source.out + "}");
    return created["projectPath"].as_string();
  }
  std::string args(const std::string& project, const fs::path& output, const std::string& more = "") {
    return "{\"projectPath\":" + json_string(project) + ",\"outputPath\":" + json_string(output.string()) +
           more + "}";
  }
  std::string epub_text(const fs::path& epub) {
    return run_tool("unzip -p " + shell_quote(epub.string()) + " 'OEBPS/*.xhtml' OEBPS/content.opf").out;
  }
};

// The re-import review of a branch names it as the exports' marks do, not by its bare name.
TEST_F(BranchExports, TheReimportReviewOfABranchShowsTheExportMarksLabel) {
  const std::string branch = make_branch();
  const fs::path draft = root_ / "exports/Draft.md";
  spit(draft, "# One\n\nHello.\n");
  const auto review = ok("reimport_preview", "{\"projectPath\":" + json_string(branch) + ",\"sourcePath\":" +
                                                 json_string(draft.string()) + ",\"format\":\"markdown\"}");
  EXPECT_EQ(review["branchLabel"], json::Value(kIdentityTitle));
}

TEST_F(BranchExports, EveryFormatOfABranchNamesIt) {
  const std::string branch = make_branch();

  const fs::path epub = root_ / "exports/branch.epub";
  ok("export_epub", args(branch, epub, ",\"targets\":[\"generic\"]"));
  const auto check = epubcheck(epub);
  EXPECT_NE(check.out.find("No errors or warnings detected"), std::string::npos) << check.out;
  const std::string escaped = "Experimental branch: &lt;b&gt;Nord &amp; &quot;S\u00fcd&quot;&lt;/b&gt;&#39;";
  const std::string opening =
      run_tool("unzip -p " + shell_quote(epub.string()) + " OEBPS/chapter_0.xhtml").out;
  // The name may be one long word: the heading may break anywhere.
  EXPECT_NE(opening.find("<h1 class=\"section-title\" "
                         "style=\"overflow-wrap:anywhere;word-wrap:break-word;word-break:break-word\">" +
                         escaped + "</h1>"),
            std::string::npos)
      << opening;
  EXPECT_NE(opening.find(kNotice), std::string::npos) << opening;
  EXPECT_NE(epub_text(epub).find(" \u2014 " + escaped + "</dc:title>"), std::string::npos);

  // The document's Title carries the suffix, as UTF-16 that pdfinfo reads back exactly.
  const fs::path pdf = root_ / "exports/branch.pdf";
  ok("export_pdf", args(branch, pdf));
  EXPECT_EQ(run_tool("qpdf --check " + shell_quote(pdf.string())).status, 0);
  const ToolRun info = run_tool("pdfinfo " + shell_quote(pdf.string()));
  const std::size_t title = info.out.find("Title:");
  ASSERT_NE(title, std::string::npos) << info.out;
  const std::string title_line = info.out.substr(title, info.out.find('\n', title) - title);
  EXPECT_TRUE(title_line.ends_with(" \u2014 " + kIdentityTitle)) << title_line;
  EXPECT_NE(one_line(run_tool("pdftotext -l 3 " + shell_quote(pdf.string()) + " -").out).find(kNotice),
            std::string::npos);

  const struct {
    const char* command;
    const char* file;
    const char* reader;
  } manuscripts[] = {
      {"export_html", "branch.html", "pandoc -f html -t plain --wrap=none "},
      {"export_docx", "branch.docx", "pandoc -f docx -t plain --wrap=none "},
  };
  for (const auto& m : manuscripts) {
    const fs::path file = root_ / "exports" / m.file;
    ok(m.command, args(branch, file));
    const ToolRun read = run_tool(m.reader + shell_quote(file.string()));
    ASSERT_EQ(read.status, 0) << read.out;
    // The markup of the name comes back as text: it was escaped, not taken as markup.
    const std::string expected = kIdentityTitle + "\n\n" + kNotice;
    EXPECT_NE(read.out.find(expected), std::string::npos) << m.command << "\n" << read.out;
  }
  EXPECT_NE(slurp(root_ / "exports/branch.html")
                .find("style=\"overflow-wrap:anywhere;word-wrap:break-word\">\n<h1>"),
            std::string::npos);

  // The package's sheet and checklist open with the notice.
  const auto package = ok("publish_package", "{\"projectPath\":" + json_string(branch) +
                                                 ",\"retailer\":\"d2d\",\"sheetText\":\"Title: Specimen\","
                                                 "\"checklistText\":\"# Upload\"}");
  const fs::path folder = package["folder"].as_string();
  EXPECT_EQ(slurp(folder / "metadata-sheet.txt"), kIdentityTitle + "\n" + kNotice + "\n\nTitle: Specimen");
  const std::string checklist = slurp(folder / "CHECKLIST.md");
  EXPECT_EQ(checklist, "> Experimental branch\\: \\<b\\>Nord \\& \\\"S\u00fcd\\\"\\<\\/b\\>\\'\n>\n> " +
                           std::string(kNotice) + "\n\n# Upload");
  // CommonMark reads the quote back as the plain name.
  spit(root_ / "checklist.md", checklist);
  EXPECT_NE(
      run_tool("pandoc -f commonmark -t plain --wrap=none " + shell_quote((root_ / "checklist.md").string()))
          .out.find(kIdentityTitle),
      std::string::npos);
}

TEST_F(BranchExports, TheBookOnItsMainLineCarriesNoMark) {
  const fs::path epub = root_ / "exports/canon.epub", pdf = root_ / "exports/canon.pdf";
  ok("export_epub", args(project_, epub, ",\"targets\":[\"generic\"]"));
  const std::string text = epub_text(epub);
  EXPECT_EQ(text.find("sorvel-branch-export-"), std::string::npos);
  EXPECT_EQ(text.find("experimental branch"), std::string::npos);
  EXPECT_NE(text.find("<dc:title>The Specimen Book</dc:title>"), std::string::npos);
  ok("export_pdf", args(project_, pdf));
  EXPECT_NE(run_tool("pdfinfo " + shell_quote(pdf.string())).out.find("Title:           The Specimen Book\n"),
            std::string::npos);
}

}  // namespace
}  // namespace sorvel::test_support
