// The 52-chapter novel fixture imported from its Markdown and typeset by the real program: the
// print-risk report finds no widow and no orphan in it, and qpdf passes the exported file.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "json/text.hpp"
#include "src/import/formats/markdown_importer.hpp"
#include "src/persistence/projects/project_folders.hpp"
#include "tests/projects/invoke_fixture.hpp"

namespace sorvel::test_support {
namespace {

namespace fs = std::filesystem;

// Takes one long Markdown book through import, project creation, the print-risk report and PDF
// export, then has qpdf and pdfinfo examine the result. Import and project creation are called
// directly, while the report and the export go through invoke() with hand-built JSON arguments.
// Each stage feeds the next, so a failed import, creation, report or export ends the test at once.
class NovelFixturePrint : public InvokeTest {};

// Counts the findings of one check over all pages and appends their page numbers to the caller's
// string for the failure message. The report must have a pages array and each page a findings
// array, since the lookups are dereferenced unchecked.
std::size_t findings_of(const json::Value& report, const std::string& check, std::string& pages) {
  std::size_t count = 0;
  for (const auto& page : report.find("pages")->as_array())
    for (const auto& finding : page.find("findings")->as_array())
      if (finding.find("check")->as_string() == check) {
        ++count;
        pages += " " + std::to_string(static_cast<int>(finding.find("page")->as_double()));
      }
  return count;
}

TEST_F(NovelFixturePrint, TheNovelPrintsWithoutWidowsOrOrphansAndPassesQpdf) {
  seconds_allowed_ = 600;
  const fs::path novel = fs::path(SORVEL_SOURCE_DIR) / "tests/fixtures/novel/the-lighthouse-keepers-daughter.md";
  fs::create_directories(root_ / "staging");
  auto imported = importers::import_markdown(novel, root_ / "staging", importers::ChapterSplit::Automatic, nullptr);
  ASSERT_TRUE(imported) << imported.error();
  auto created = persistence::create_project_folder(root_ / "shelf", "The Lighthouse Keeper's Daughter",
                                                    imported->book, true);
  ASSERT_TRUE(created) << created.error_text();
  // Encoded once as a JSON string, quotes included, so it can be pasted straight into both
  // argument objects.
  const std::string project = json_string(created->folder.string());

  auto risks = invoke("print_risk_report", "{\"projectPath\":" + project +
                                               ",\"channel\":\"kdp\",\"minImageDpi\":300,\"source\":\"guide\","
                                               "\"verified\":false}");
  ASSERT_EQ(risks.status, 0) << risks.err;
  const json::Value report = risks.value();
  // Zero findings would also be the result if a check had not run, so the report must first list
  // both checks as run.
  const std::string checks = json::write_compact(*report.find("checksRun"));
  EXPECT_NE(checks.find("\"widow\""), std::string::npos) << checks;
  EXPECT_NE(checks.find("\"orphan\""), std::string::npos) << checks;
  std::string widow_pages, orphan_pages;
  EXPECT_EQ(findings_of(report, "widow", widow_pages), 0u) << "widows on pages" << widow_pages;
  EXPECT_EQ(findings_of(report, "orphan", orphan_pages), 0u) << "orphans on pages" << orphan_pages;

  const fs::path pdf = root_ / "novel.pdf";
  auto exported = invoke("export_pdf", "{\"projectPath\":" + project + ",\"outputPath\":" +
                                           json_string(pdf.string()) + "}");
  ASSERT_EQ(exported.status, 0) << exported.err;
  // Collects standard output and standard error together, so a failed expectation can print the
  // tool's own message. The status is what pclose returns, zero when the command exits with zero;
  // if the pipe cannot be opened, the loop reads nothing and the status is -1.
  const auto tool = [](const std::string& command, int& status) {
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    std::string out;
    char buffer[4096];
    while (std::size_t n = pipe ? std::fread(buffer, 1, sizeof buffer, pipe) : 0) out.append(buffer, n);
    status = pipe ? ::pclose(pipe) : -1;
    return out;
  };
  int status = 0;
  const std::string checked = tool("qpdf --check " + shell_quote(pdf.string()), status);
  EXPECT_EQ(status, 0) << checked;
  EXPECT_NE(checked.find("No syntax or stream encoding errors found"), std::string::npos) << checked;
  // The whole novel: 6,700 words in 52 chapters that run on into each other, some fifty pages.
  const std::string info = tool("pdfinfo " + shell_quote(pdf.string()), status);
  const std::size_t pages = info.find("Pages:");
  ASSERT_NE(pages, std::string::npos) << info;
  // Skips the six characters of the label; stoi then passes over the padding and stops at the end
  // of the number. The lower bound catches an export that lost much of the text.
  EXPECT_GT(std::stoi(info.substr(pages + 6)), 40) << info;
}

}  // namespace
}  // namespace sorvel::test_support
