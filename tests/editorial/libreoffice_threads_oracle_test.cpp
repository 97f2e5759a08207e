// A chapter with comments written in LibreOffice (a flat ODT of ours, turned into DOCX by
// LibreOffice itself): imported, its comments become the book's threads, and `comments_get` shows
// each as it was written: author, time, text, the passage it is on, and whether it was resolved.
// Answered in the book and exported to DOCX again, the threads stay with the project: the
// manuscript holds the text alone.
#include <gtest/gtest.h>

#include "tests/import/command_fixture.hpp"
#include "tests/import/run_command.hpp"

namespace sorvel::editorial_testing {
namespace {

namespace fs = std::filesystem;
using importers::testing::run_command;

std::string quoted(const std::string& text) { return json::write_compact(json::Value(text)); }

class LibreOfficeThreads : public importers::testing::CommandTest {};

TEST_F(LibreOfficeThreads, ImportedCommentsReadBackAsTheyWereWritten) {
  if (run_command("command -v soffice").empty()) GTEST_SKIP() << "LibreOffice is needed";
  fs::copy_file(fs::path(SORVEL_SOURCE_DIR) / "tests/editorial/fixtures/reviewed_chapter.fodt",
                root() / "chapter.fodt");
  run_command("cd '" + root().string() + "' && HOME='" + (root() / "home").string() +
              "' timeout 120 soffice --headless --convert-to docx --outdir lo chapter.fodt >/dev/null 2>&1");
  const fs::path docx = root() / "lo" / "chapter.docx";
  ASSERT_TRUE(fs::exists(docx));

  const std::string project = R"({"projectPath":)" + quoted(project_.string());
  auto prepared =
      parsed(call("prepare_manuscript_import",
                  project + R"(,"sourcePath":)" + quoted(docx.string()) + R"(,"format":"docx"})"));
  ASSERT_EQ(prepared["comments"].size(), 3u);
  const model::Book saved = commit_as_whole_book(prepared);
  ASSERT_TRUE(call("comment_threads_import",
                   project + R"(,"comments":)" + json::write_compact(prepared["comments"]) + "}"));

  auto document = parsed(call("comments_get", project + "}"));
  const auto& threads = document["threads"];
  ASSERT_EQ(threads.size(), 3u);
  struct Expected {
    std::string author, text, at, quote;
    std::uint64_t start, end;
    bool resolved;
  } expected[] = {
      {"Editor Ed", "Which mill?", "2024-03-01T10:00:00", "by the river", 15, 27, false},
      {"Ann Author", "The old one, on the hill.", "2024-03-02T11:30:00", "waited", 4, 10, false},
      {"Editor Ed", "Fine as it is.", "2024-03-03T08:15:00", "Nobody came.", 0, 12, true},
  };
  // Threads come in the order they were written (by their first remark's time).
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(expected[i].text);
    const auto& thread = threads[i];
    ASSERT_EQ(thread["messages"].size(), 1u);
    const auto& remark = thread["messages"][0];
    EXPECT_EQ(remark["authorName"], json::Value(expected[i].author));
    EXPECT_EQ(remark["authorKey"], json::Value("manuscript:" + expected[i].author));
    EXPECT_EQ(remark["text"], json::Value(expected[i].text));
    EXPECT_EQ(remark["at"].as_string().substr(0, 19), expected[i].at);
    EXPECT_EQ(thread["createdAt"], remark["at"]);
    EXPECT_EQ(thread["quote"], json::Value(expected[i].quote));
    EXPECT_EQ(thread["start"], json::Value(expected[i].start));
    EXPECT_EQ(thread["end"], json::Value(expected[i].end));
    EXPECT_EQ(thread["resolved"], json::Value(expected[i].resolved));
    // The anchor names a block of the saved book in the chapter that holds it.
    const auto& chapter = std::get<model::Chapter>(saved.sections[0]);
    EXPECT_EQ(thread["sectionId"], json::Value(chapter.id));
    bool found = false;
    for (const auto& node : chapter.nodes) found = found || json::to_value(node)["id"] == thread["blockId"];
    EXPECT_TRUE(found);
  }

  // A reply in the book, then the DOCX export.
  const std::string first_id = threads[0]["id"].as_string();
  ASSERT_TRUE(
      call("comment_reply", project + R"(,"threadId":)" + quoted(first_id) +
                                R"(,"message":{"id":"r1","authorKey":"author","authorName":"Ann Author",)"
                                R"("text":"The one by the bridge.","at":"2024-03-04T09:00:00Z"}})"));
  const fs::path exported = root() / "exported.docx";
  auto written = call("export_docx", project + R"(,"outputPath":)" + quoted(exported.string()) + "}");
  ASSERT_TRUE(written) << written.error();

  // The manuscript carries the text alone: read again, it brings no comment back.
  auto again =
      parsed(call("prepare_manuscript_import",
                  project + R"(,"sourcePath":)" + quoted(exported.string()) + R"(,"format":"docx"})"));
  EXPECT_EQ(again["comments"].size(), 0u);
}

}  // namespace
}  // namespace sorvel::editorial_testing
