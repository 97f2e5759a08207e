// DOCX and ODT manuscripts that LibreOffice writes from a small source of ours (notes, a table, a
// list, tracked changes, comments, headings in four languages): their words are the words pandoc
// reads from the same files, their comments land on the passages they were made on, and those
// comments become the book's comment threads on import and on re-import.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>

#include "src/import/comments/manuscript_comments.hpp"
#include "src/domain/story_blocks/block_texts.hpp"
#include "tests/import/command_fixture.hpp"
#include "tests/import/run_command.hpp"

namespace sorvel::importers {
namespace {

namespace fs = std::filesystem;
namespace pt = sorvel::persistence::testing;
using testing::run_command;

std::string quoted(const std::string& text) { return json::write_compact(json::Value(text)); }

std::vector<std::string> sorted_words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  std::sort(words.begin(), words.end());
  return words;
}

// Every word of the book: section titles, then the text of each block.
std::vector<std::string> book_words(const model::Book& book) {
  std::string text;
  for (const auto& section : book.sections) {
    const std::vector<model::ContentNode>* nodes = nullptr;
    if (const auto* chapter = std::get_if<model::Chapter>(&section)) {
      text += chapter->title + "\n";
      nodes = &chapter->nodes;
    } else if (const auto* back = std::get_if<model::BackMatterBlock>(&section)) {
      text += std::optional<std::string>(back->title).value_or("") + "\n";
      nodes = &back->nodes;
    }
    if (!nodes) continue;
    for (const auto& node : *nodes)
      for (const auto& piece : domain::block_text_pieces(node)) text += piece + "\n";
  }
  auto words = sorted_words(text);
  // A note reference reads as its marker, which pandoc's plain text leaves out.
  for (const auto& section : book.sections)
    if (const auto* chapter = std::get_if<model::Chapter>(&section))
      for (const auto& node : chapter->nodes) {
        std::optional<std::string> marker;
        if (const auto* f = std::get_if<model::FootnoteNode>(&node)) marker = f->marker;
        if (const auto* e = std::get_if<model::EndnoteNode>(&node)) marker = e->marker;
        if (!marker) continue;
        auto found = std::find(words.begin(), words.end(), *marker);
        if (found != words.end()) words.erase(found);
      }
  return words;
}

// pandoc's plain text without what plain text adds: note markers, table rules and list bullets.
std::vector<std::string> pandoc_words(const fs::path& file, const std::string& format) {
  auto text = run_command("pandoc -f " + format + " --track-changes=accept -t plain --wrap=none '" + file.string() + "'");
  text = std::regex_replace(text, std::regex(R"(\[\d+\])"), " ");
  text = std::regex_replace(text, std::regex(R"((^|\s)-+(?=\s))"), " ");
  return sorted_words(text);
}

class LibreOfficeManuscripts : public testing::CommandTest, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    if (run_command("command -v pandoc").empty() || run_command("command -v soffice").empty())
      GTEST_SKIP() << "pandoc and LibreOffice are needed";
    std::ifstream in(fs::path(SORVEL_SOURCE_DIR) / "tests/import/fixtures/office_novel.fodt");
    const std::string source{std::istreambuf_iterator<char>(in), {}};
    std::ofstream(root() / "novel.fodt") << source;
    // The same novel with its tracked changes accepted, for the DOCX reader, which refuses them.
    std::ofstream(root() / "clean.fodt") << std::regex_replace(
        std::regex_replace(source, std::regex(R"(<text:tracked-changes>[^]*</text:tracked-changes>)"), ""),
        std::regex(R"(<text:change(-start|-end)? [^>]*/>)"), "");
  }
  fs::path libreoffice(const std::string& format, const std::string& name = "novel") {
    run_command("cd '" + root().string() + "' && HOME='" + (root() / "home").string() +
                "' timeout 120 soffice --headless --convert-to " + format + " --outdir lo " + name +
                ".fodt >/dev/null 2>&1");
    return root() / "lo" / (name + "." + format);
  }
  std::string project_arg() { return R"({"projectPath":)" + quoted(project_.string()); }
  json::Value prepare(const fs::path& file, const std::string& format) {
    return parsed(call("prepare_manuscript_import", project_arg() + R"(,"sourcePath":)" + quoted(file.string()) +
                                                        R"(,"format":")" + format + "\"}"));
  }
};

// The text of block `id` in the book, as comments count it.
std::string block_text(const model::Book& book, const std::string& id) {
  const auto targets = collect_comment_targets(book.sections);
  for (const auto& block : targets.blocks)
    if (block.block_id == id) return block.text;
  return "<no such block>";
}

TEST_P(LibreOfficeManuscripts, ReadAsPandocReadsThemWithTheirComments) {
  const std::string format = GetParam();
  const auto file = libreoffice(format, format == "docx" ? "clean" : "novel");
  ASSERT_TRUE(fs::exists(file));
  auto prepared = prepare(file, format);
  auto book = json::read_value<model::Book>(prepared["book"]);
  ASSERT_TRUE(book);

  std::vector<std::string> titles;
  for (const auto& section : book->sections)
    if (const auto* chapter = std::get_if<model::Chapter>(&section)) titles.push_back(chapter->title);
  EXPECT_EQ(titles, (std::vector<std::string>{"Chapter One", "Kapitel Zwei", "Capítulo tres"}));
  ASSERT_EQ(book->sections.size(), 4u);
  const auto* thanks = std::get_if<model::BackMatterBlock>(&book->sections[3]);
  ASSERT_TRUE(thanks) << "Remerciements is back matter";
  // Deleted text stays out, inserted text in; notes, table cells and list items are all there.
  EXPECT_EQ(book_words(*book), pandoc_words(file, format));

  const auto& comments = prepared["comments"];
  EXPECT_EQ(prepared["commentsDropped"], json::Value(0));
  ASSERT_EQ(comments.size(), 2u);
  auto first = json::read_value<model::ImportedComment>(comments[0]);
  auto second = json::read_value<model::ImportedComment>(comments[1]);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->quote, "and stormy");
  const auto text = block_text(*book, first->block_id);
  EXPECT_EQ(text.substr(0, 31), "It was a dark and stormy night.");
  EXPECT_EQ(first->start, 14u);
  EXPECT_EQ(first->end, 24u);
  ASSERT_EQ(first->messages.size(), 1u);
  EXPECT_EQ(first->messages[0].author, "Editor Ed");
  EXPECT_EQ(first->messages[0].text, "Too dark?");
  EXPECT_EQ(first->messages[0].at.value_or("").substr(0, 19), "2024-03-01T10:00:00");
  // A comment on a point covers its whole paragraph.
  EXPECT_EQ(second->quote, "She left at once.");
  EXPECT_EQ(block_text(*book, second->block_id), "She left at once.");
  EXPECT_EQ(second->messages[0].author, "Ann");

  // Committed, the comments become the book's threads, on blocks the saved book holds.
  const auto saved = commit_as_whole_book(prepared);
  auto threads = parsed(call("comment_threads_import", project_arg() + R"(,"comments":)" +
                                                           json::write_compact(comments) + "}"));
  ASSERT_EQ(threads["threads"].size(), 2u);
  EXPECT_EQ(threads["threads"][0]["messages"][0]["authorKey"], json::Value("manuscript:Editor Ed"));
  EXPECT_EQ(block_text(saved, threads["threads"][1]["blockId"].as_string()), "She left at once.");
  EXPECT_EQ(pt::read_text(project_ / "comments.json").empty(), false);
}

INSTANTIATE_TEST_SUITE_P(Formats, LibreOfficeManuscripts, ::testing::Values("docx", "odt"));

TEST_F(LibreOfficeManuscripts, ADocxWithTrackedChangesIsRefusedInWords) {
  const auto file = libreoffice("docx");
  ASSERT_TRUE(fs::exists(file));
  auto answer = call("prepare_manuscript_import", project_arg() + R"(,"sourcePath":)" + quoted(file.string()) +
                                                      R"(,"format":"docx"})");
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), "Tracked changes: novel");
}

TEST_F(LibreOfficeManuscripts, ReimportCarriesTheCommentsOfTheChaptersTakenIn) {
  const auto file = libreoffice("docx", "clean");
  ASSERT_TRUE(fs::exists(file));
  commit_as_whole_book(prepare(file, "docx"));
  auto review = parsed(call("reimport_preview", project_arg() + R"(,"sourcePath":)" + quoted(file.string()) +
                                                    R"(,"format":"docx"})"));
  EXPECT_EQ(review["incomingComments"], json::Value(2));
  EXPECT_EQ(review["incomingCommentsDropped"], json::Value(0));
  // Chapter One (both comments) is taken in; the others are skipped.
  auto applied = parsed(call("reimport_apply", project_arg() + R"(,"sourcePath":)" + quoted(file.string()) +
                                                   R"(,"format":"docx","decisions":[{"incomingIndex":0,"action":"accept"},)"
                                                   R"({"incomingIndex":1,"action":"skip"},{"incomingIndex":2,"action":"skip"}],)"
                                                   R"("expected":)" + json::write_compact(review["review"]) + "}"));
  EXPECT_EQ(applied["applied"], json::Value(1));
  EXPECT_EQ(applied["comments"], json::Value(2));
  const auto saved = pt::book_from(pt::read_text(project_ / "book.json"));
  auto stored = json::parse(pt::read_text(project_ / "comments.json"));
  ASSERT_TRUE(stored);
  const auto& threads = (*stored)["threads"];
  ASSERT_EQ(threads.size(), 2u);
  // Each thread names the saved chapter that now holds its block.
  const auto& chapter = std::get<model::Chapter>(saved.sections[0]);
  EXPECT_EQ(threads[0]["sectionId"], json::Value(chapter.id));
  EXPECT_EQ(block_text(saved, threads[0]["blockId"].as_string()).substr(0, 13), "It was a dark");
}

}  // namespace
}  // namespace sorvel::importers
