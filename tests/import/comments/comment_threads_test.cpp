// The comments file of a book and the threads a manuscript's comments become in it.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "src/import/comments/comment_threads.hpp"
#include "src/persistence/comments/comments_store.hpp"
#include "tests/persistence/temp_folder.hpp"

namespace sorvel::importers {
namespace {

namespace p = sorvel::persistence;
namespace pt = sorvel::persistence::testing;

class CommentThreads : public pt::TempFolderTest {};

model::CommentThread thread(std::string id, std::string quote, std::string text, std::string message_id = "m") {
  model::CommentThread t;
  t.id = std::move(id);
  t.quote = std::move(quote);
  t.messages.push_back({std::move(message_id), "k", "Ann", std::move(text), "2024-01-01T00:00:00+00:00"});
  return t;
}

TEST_F(CommentThreads, StoreChecksEachThreadAndSetsDamagedFilesAside) {
  const struct {
    model::CommentThread thread;
    const char* error;
  } refused[] = {
      {thread(" ", "q", "t"), "That comment could not be saved: it has no identity."},
      {thread("a", "  ", "t"), "A comment needs the passage it is about."},
      {thread("a", "q", " "), "A comment needs something written in it."},
      {thread("a", "q", "t", ""), "That comment could not be saved: one of its remarks has no identity."},
  };
  for (const auto& c : refused) {
    auto saved = p::create_comment_thread(root(), c.thread);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error(), c.error);
  }
  EXPECT_FALSE(std::filesystem::exists(root() / "comments.json"));

  auto saved = p::create_comment_thread(root(), thread("a", std::string(600, 'x'), "t"));
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_EQ(saved->threads.at(0).quote.size(), 500u);
  EXPECT_TRUE(p::create_comment_thread(root(), thread("a", "q", "t")));  // the same thread again: unchanged
  auto other = p::create_comment_thread(root(), thread("a", "q", "t", "m2"));
  ASSERT_FALSE(other);
  EXPECT_EQ(other.error(), "That comment could not be saved \u2014 a different one is already there.");
  EXPECT_EQ(p::load_comments_file(root()).threads.size(), 1u);

  // A damaged file is kept under the first free name and work starts afresh.
  pt::write_text(root() / "comments.json", "{broken");
  pt::write_text(root() / "comments.corrupt.json", "older");
  EXPECT_TRUE(p::load_comments_file(root()).threads.empty());
  EXPECT_EQ(pt::read_text(root() / "comments.corrupt.2.json"), "{broken");
  EXPECT_EQ(pt::read_text(root() / "comments.corrupt.json"), "older");
}

// The stored file keeps each record's keys in their declared order, two-space indented: `version`
// before `threads`, a thread's `id` first and its `messages` last, a message's five keys in order.
TEST_F(CommentThreads, StoredFileKeepsTheDeclaredKeyOrder) {
  model::CommentThread t = thread("a", "q", "t");
  t.messages.front().author_name = "";
  ASSERT_TRUE(p::create_comment_thread(root(), t));
  const std::string stored = pt::read_text(root() / "comments.json");
  EXPECT_EQ(stored.rfind("{\n  \"version\": 1,\n  \"threads\": [\n    {\n      \"id\": \"a\",\n", 0), 0u)
      << stored;
  std::vector<std::size_t> at;
  for (const char* key :
       {"\"id\": \"a\"", "\"sectionId\"", "\"blockId\"", "\"quote\"", "\"start\"", "\"end\"", "\"createdAt\"",
        "\"resolved\"", "\"messages\"", "\"authorKey\"", "\"authorName\": \"\"", "\"text\": \"t\"", "\"at\""})
    at.push_back(stored.find(key));
  for (std::size_t i = 0; i < at.size(); ++i) ASSERT_NE(at[i], std::string::npos) << i << "\n" << stored;
  EXPECT_TRUE(std::is_sorted(at.begin(), at.end())) << stored;
}

TEST_F(CommentThreads, ImportedCommentsBecomeThreadsFromTheManuscript) {
  const std::vector<model::ImportedComment> comments = {
      {"s", "b", "passage", 2, 9, true, {{"", "  ", std::nullopt}, {"", "first kept", std::nullopt}, {"Cy", "reply", "2020-02-02"}}},
      {"s", "b", "passage", 0, 0, false, {{"Ann", " ", std::nullopt}}},  // nothing written: no thread
      {"s", "b", "   ", 0, 0, false, {{"Ann", "refused: no passage", std::nullopt}}},
  };
  const auto first = import_comment_threads(root(), comments);
  EXPECT_EQ(first.imported, 1u);
  ASSERT_EQ(first.file.threads.size(), 1u);
  const auto& t = first.file.threads[0];
  EXPECT_EQ(t.start, 2u);
  EXPECT_EQ(t.end, 9u);
  EXPECT_TRUE(t.resolved);
  ASSERT_EQ(t.messages.size(), 2u);
  EXPECT_EQ(t.messages[0].author_key, "manuscript:");
  EXPECT_EQ(t.messages[0].author_name, "");
  EXPECT_EQ(t.messages[1].author_key, "manuscript:Cy");
  EXPECT_EQ(t.messages[1].at, "2020-02-02");
  EXPECT_EQ(t.created_at, t.messages[0].at);  // the time of the call
  EXPECT_NE(t.messages[0].id, t.messages[1].id);
  // Importing again adds the thread again, with new identities.
  const auto second = import_comment_threads(root(), comments);
  ASSERT_EQ(second.file.threads.size(), 2u);
  EXPECT_NE(second.file.threads[1].id, t.id);
  EXPECT_EQ(import_comment_threads(root(), {}).file, second.file);
}

// A comments file that is there but cannot be read takes no thread and counts none; it is left
// where it is.
TEST_F(CommentThreads, AnUnreadableCommentsFileTakesNoThread) {
  std::filesystem::create_directory(root() / "comments.json");
  const auto imported =
      import_comment_threads(root(), {{"s", "b", "passage", 0, 0, false, {{"Ann", "a note", std::nullopt}}}});
  EXPECT_EQ(imported.imported, 0u);
  EXPECT_TRUE(imported.file.threads.empty());
  EXPECT_TRUE(std::filesystem::is_directory(root() / "comments.json"));
}

TEST(CommentMessagesFromImport, BlankTextsGoAndTheRestKeepTheirWordsAndTimes) {
  const auto messages = comment_messages_from_import(
      {{"Ann", " \t\r\n\u3000", std::nullopt}, {"Ann", "  spaced  ", ""}, {"Bo", "late", std::nullopt}},
      "2024-05-06T07:08:09+00:00");
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].text, "  spaced  ");
  EXPECT_EQ(messages[0].at, "");  // present but empty stays empty
  EXPECT_EQ(messages[1].at, "2024-05-06T07:08:09+00:00");
  EXPECT_EQ(messages[1].id.size(), 36u);
  EXPECT_TRUE(comment_messages_from_import({{"Ann", "\n", std::nullopt}}, "t").empty());
}

model::Paragraph block(std::string id) {
  model::Paragraph paragraph;
  paragraph.id = std::move(id);
  return paragraph;
}

template <typename S>
S section(std::string id, std::vector<std::string> blocks) {
  S s;
  s.id = std::move(id);
  for (auto& b : blocks) s.nodes.push_back(block(std::move(b)));
  return s;
}

// A book with every kind of section: parts hold no blocks, a volume's sections hold theirs.
std::vector<model::Section> outline() {
  model::Volume volume;
  volume.id = "v";
  volume.sections = {model::Part{"p2", "Part Two"}, section<model::Chapter>("v-ch", {"b4", "b5"})};
  return {section<model::FrontMatterBlock>("front", {"b1"}), model::Part{"p1", "Part One"},
          section<model::Chapter>("saved-id", {"b2", "b3"}), volume,
          section<model::BackMatterBlock>("back", {"b6"})};
}

TEST(CommentThreadsKept, BlockIdsOfEverySectionKindAndOnlyCommentsOnThem) {
  EXPECT_EQ(collect_block_ids(outline()), (std::set<std::string>{"b1", "b2", "b3", "b4", "b5", "b6"}));
  EXPECT_TRUE(collect_block_ids({}).empty());

  // Kept in order, their sections untouched; a comment on a block not in the set is dropped.
  auto kept = keep_comments_on_blocks({{"incoming-id", "b5", "q", 0, 0, false, {}},
                                       {"incoming-id", "gone", "q", 0, 0, false, {}},
                                       {"incoming-id", "b2", "q", 0, 0, false, {}}},
                                      {"b2", "b5"});
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].block_id, "b5");
  EXPECT_EQ(kept[1].block_id, "b2");
  EXPECT_EQ(kept[1].section_id, "incoming-id");

  // Each then names the section that holds its block in the book.
  point_comments_at_block_sections(kept, outline());
  EXPECT_EQ(kept[0].section_id, "v-ch");
  EXPECT_EQ(kept[1].section_id, "saved-id");
}

}  // namespace
}  // namespace sorvel::importers
