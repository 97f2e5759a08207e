// Re-import of a manuscript that LibreOffice rewrote: a chapter edited, one removed, one added.
// The original DOCX comes from pandoc, the changed one from LibreOffice; the chapter texts we
// take in are the lines pandoc reads from the changed file.
#include <gtest/gtest.h>

#include <fstream>

#include "json/text.hpp"
#include "tests/import/command_fixture.hpp"
#include "tests/import/run_command.hpp"

namespace sorvel::importers {
namespace {

namespace fs = std::filesystem;
namespace pt = sorvel::persistence::testing;
using testing::nonblank_lines;
using testing::run_command;

std::string quoted(const std::string& text) { return json::write_compact(json::Value(text)); }

class ReimportOracle : public testing::CommandTest {
 protected:
  // The base runs first because it prepares the project and folder the test uses. `command -v`
  // prints nothing for a tool that is not on the PATH, and a skip here keeps the test body from
  // running.
  void SetUp() override {
    CommandTest::SetUp();
    if (run_command("command -v pandoc").empty() || run_command("command -v soffice").empty())
      GTEST_SKIP() << "pandoc and LibreOffice are needed";
  }
  // The JSON object is left open: each caller appends its other fields, if it has them, and the
  // closing brace.
  std::string project_arg() { return R"({"projectPath":)" + quoted(project_.string()); }
};

TEST_F(ReimportOracle, AChangedDocxPairsAndAppliesChapterByChapter) {
  const std::string dir = "cd '" + root().string() + "' && ";
  // The stream is a temporary, so the file is flushed and closed at the end of the statement,
  // before pandoc reads it.
  std::ofstream(root() / "v1.md") << "# Chapter One\n\nThe opening.\n\n# Chapter Two\n\nThe middle.\n\n"
                                     "# Chapter Three\n\nThe close.\n";
  std::ofstream(root() / "v2.md") << "# Chapter One\n\nThe opening, *rewritten* by the editor.\n\n"
                                     "# Chapter Three\n\nThe close.\n\n# Chapter Four\n\nAn epilogue of sorts.\n";
  // The second version goes to ODT, not DOCX, so that LibreOffice is the program that writes the
  // DOCX under test.
  run_command(dir + "pandoc -o v1.docx v1.md && pandoc -o v2.odt v2.md");
  // A HOME inside the test folder keeps soffice off the user's own profile, and the timeout ends a
  // conversion that hangs. Its messages are discarded, so the check that the file exists is what
  // reports a failure.
  run_command(dir + "HOME='" + (root() / "home").string() +
              "' timeout 120 soffice --headless --convert-to docx --outdir lo v2.odt >/dev/null 2>&1");
  const auto changed = root() / "lo" / "v2.docx";
  ASSERT_TRUE(fs::exists(changed));

  // The first import, committed as the whole book.
  auto prepared = parsed(call("prepare_manuscript_import", project_arg() + R"(,"sourcePath":)" +
                                                               quoted((root() / "v1.docx").string()) +
                                                               R"(,"format":"docx"})"));
  ASSERT_TRUE(prepared.is_object());
  commit_as_whole_book(prepared);

  auto review = parsed(call("reimport_preview", project_arg() + R"(,"sourcePath":)" + quoted(changed.string()) +
                                                    R"(,"format":"docx"})"));
  const auto& rows = review["chapters"];
  ASSERT_EQ(rows.size(), 3u);
  // Joins title, status and the two flags with bars, a false flag leaving its place empty:
  // unchanged text in a moved chapter ends in "||moved".
  auto row = [&](std::size_t i) {
    return rows[i]["incomingTitle"].as_string() + "|" + rows[i]["status"].as_string() + "|" +
           (rows[i]["textChanged"].as_bool() ? "text" : "") + "|" + (rows[i]["reordered"].as_bool() ? "moved" : "");
  };
  EXPECT_EQ(row(0), "Chapter One|matched|text|");
  // Without Chapter Two this chapter comes second in the incoming file but third in the saved
  // book, so it is moved though its text is the same.
  EXPECT_EQ(row(1), "Chapter Three|matched||moved");
  EXPECT_EQ(row(2), "Chapter Four|new|text|");
  ASSERT_EQ(review["unmatchedExisting"].size(), 1u);
  EXPECT_EQ(review["unmatchedExisting"][0]["title"], json::Value("Chapter Two"));

  // No decisions are sent: both matched chapters and the new one are taken, under the fingerprint
  // the preview returned.
  auto result = parsed(call("reimport_docx", project_arg() + R"(,"docxPath":)" + quoted(changed.string()) +
                                                 R"(,"expected":)" + json::write_compact(review["review"]) + "}"));
  EXPECT_EQ(result["matchedCount"], json::Value(2));
  EXPECT_EQ(result["newCount"], json::Value(1));

  // The removed chapter stays; the others read as pandoc reads the changed file.
  auto saved = pt::book_from(pt::read_text(project_ / "book.json"));
  std::vector<std::string> ours, titles;
  for (const auto& section : saved.sections) {
    const auto& chapter = std::get<model::Chapter>(section);
    titles.push_back(chapter.title + "#" + std::to_string(chapter.chapter_number.value_or(0)));
    // Pandoc's reading of the changed file has no lines for this chapter, so it counts only
    // towards the titles.
    if (chapter.title == "Chapter Two") continue;
    ours.push_back(chapter.title);
    for (const auto& node : chapter.nodes)
      if (const auto* paragraph = std::get_if<model::Paragraph>(&node)) {
        // A paragraph with an italic word may be held as several runs; joined, they compare with
        // pandoc's single line.
        std::string text;
        for (const auto& run : paragraph->runs) text += run.text;
        ours.push_back(text);
      }
  }
  EXPECT_EQ(titles, (std::vector<std::string>{"Chapter One#1", "Chapter Two#2", "Chapter Three#3", "Chapter Four#4"}));
  // Without wrapping, pandoc puts each paragraph on one line, matching one entry here.
  EXPECT_EQ(ours, nonblank_lines(run_command("pandoc -t plain --wrap=none '" + changed.string() + "'")));
  EXPECT_EQ(parsed(call("reimport_last_source", project_arg() + "}"))["path"], json::Value(fs::canonical(changed).string()));
}

}  // namespace
}  // namespace sorvel::importers
