// The editorial side files on disk: damaged files set aside or kept, versions kept, orders, and
// the cases where a file that could not be read must not be replaced.
#include <gtest/gtest.h>

#include "json/record.hpp"
#include "json/text.hpp"
#include "src/persistence/comments/comments_store.hpp"
#include "src/persistence/editorial/continuity_store.hpp"
#include "src/persistence/editorial/style_sheet_store.hpp"
#include "src/persistence/editorial/system_uses_store.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "tests/persistence/temp_folder.hpp"

namespace sorvel::persistence {
namespace {

namespace fs = std::filesystem;
using testing::read_text;
using testing::write_text;

class SideFiles : public testing::TempFolderTest {};

model::CommentThread thread(const std::string& id, const std::string& created_at,
                            const std::string& quote = "q") {
  model::CommentThread t;
  t.id = id;
  t.quote = quote;
  t.created_at = created_at;
  t.messages.push_back({"m1", "k", "Ann", "text", created_at});
  return t;
}

TEST_F(SideFiles, ADamagedCommentsFileIsSetAsideUnderTheNextFreeName) {
  const std::string damaged = R"({"threads":[]})";  // no version
  for (const char* expected :
       {"comments.corrupt.json", "comments.corrupt.2.json", "comments.corrupt.3.json"}) {
    write_text(root() / "comments.json", damaged);
    EXPECT_TRUE(load_comments_file(root()).threads.empty());
    EXPECT_FALSE(fs::exists(root() / "comments.json"));
    EXPECT_EQ(read_text(root() / expected), damaged) << expected;
  }
  // Bytes that are not UTF-8 are set aside the same way, never taken for a missing file and
  // replaced by the next change.
  write_text(root() / "comments.json", "{\"version\":1,\"threads\":[]}\xFF");
  ASSERT_TRUE(create_comment_thread(root(), thread("t", "1")));
  EXPECT_EQ(read_text(root() / "comments.corrupt.4.json"), "{\"version\":1,\"threads\":[]}\xFF");
}

TEST_F(SideFiles, ACommentsFileThatCannotBeReadIsNeverReplaced) {
  // A folder under the file's name cannot be read; a change must not put an empty file there.
  fs::create_directory(root() / "comments.json");
  write_text(root() / "comments.json" / "keep", "x");
  EXPECT_TRUE(load_comments_file(root()).threads.empty());
  EXPECT_FALSE(create_comment_thread(root(), thread("t", "1")));
  EXPECT_TRUE(fs::exists(root() / "comments.json" / "keep"));
  fs::remove_all(root() / "comments.json");

  // A damaged file that cannot be set aside (every name taken) is kept, and changes are refused.
  write_text(root() / "comments.corrupt.json", "old");
  for (int n = 2; n <= 99; ++n)
    write_text(root() / ("comments.corrupt." + std::to_string(n) + ".json"), "old");
  write_text(root() / "comments.json", "{");
  EXPECT_FALSE(create_comment_thread(root(), thread("t", "1")));
  EXPECT_EQ(read_text(root() / "comments.json"), "{");
  EXPECT_EQ(read_text(root() / "comments.corrupt.json"), "old");
}

// The comments are read at any size: a large file is its threads, and a change keeps them.
TEST_F(SideFiles, ALargeCommentsFileReadsWithItsThreads) {
  model::CommentsFile file;
  file.threads.push_back(thread("kept", "1"));
  std::string text = json::write_pretty(file);
  text.resize(size_cap(FileKind::Record) + 1, ' ');
  write_text(root() / "comments.json", text);
  ASSERT_EQ(load_comments_file(root()).threads.size(), 1u);
  auto created = create_comment_thread(root(), thread("new", "2"));
  ASSERT_TRUE(created) << created.error();
  EXPECT_EQ(load_comments_file(root()).threads.size(), 2u);
  EXPECT_FALSE(fs::exists(root() / "comments.corrupt.json"));
}

TEST_F(SideFiles, UnderAPendingRecoveryADamagedCommentsFileStaysAndChangesAnswerTheRecovery) {
  write_text(root() / ".session-suggestions-recovered", "1");
  write_text(root() / "comments.json", "{");
  EXPECT_TRUE(load_comments_file(root()).threads.empty());
  // The change goes on from no threads; its save is refused by the recovery, not by the reading.
  auto created = create_comment_thread(root(), thread("t", "1"));
  ASSERT_FALSE(created);
  EXPECT_EQ(created.error(),
            "The comments could not be saved: IO error: Suggested edits were recovered. Reopen this book "
            "before saving so the recovered manuscript is preserved.");
  auto resolved = set_comment_thread_resolved(root(), "t", true);
  ASSERT_FALSE(resolved);
  EXPECT_EQ(resolved.error(), "That comment is no longer in this book.");
  EXPECT_EQ(read_text(root() / "comments.json"), "{");
  EXPECT_FALSE(fs::exists(root() / "comments.corrupt.json"));
}

TEST_F(SideFiles, CommentThreadsKeepTheirOrderAndRules) {
  write_text(
      root() / "comments.json",
      R"({"version":7,"threads":[)"
      R"({"id":"b","sectionId":"s","blockId":"p","quote":"q","start":0,"end":1,"createdAt":"2"},)"
      R"({"id":"a","sectionId":"s","blockId":"p","quote":"q","start":0,"end":1,"createdAt":"2","color":"red"}]})");
  auto file = load_comments_file(root());
  EXPECT_EQ(file.version, 7u);
  ASSERT_EQ(file.threads.size(), 2u);
  EXPECT_EQ(file.threads[0].id, "a");  // equal times: by id

  std::string quote;
  for (int i = 0; i < 600; ++i) quote += "\xF0\x9F\x98\x80";  // outside the BMP: one character each
  auto saved = create_comment_thread(root(), thread("c", "1", quote));
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_EQ(saved->version, 1u);
  EXPECT_EQ(saved->threads[0].id, "c");  // an earlier time comes first
  EXPECT_EQ(saved->threads[0].quote.size(), 500u * 4);
  EXPECT_EQ(read_text(root() / "comments.json").find("color"), std::string::npos);

  struct Case {
    const char* name;
    model::CommentThread thread;
    std::string error;
  } refusals[] = {
      {"blank identity", thread(" ", "1"), "That comment could not be saved: it has no identity."},
      {"blank quote", thread("d", "1", "\t\u3000\n"), "A comment needs the passage it is about."},
      {"another thread under the id",
       [] {
         auto t = thread("c", "1");
         t.messages[0].id = "m9";
         return t;
       }(),
       "That comment could not be saved \u2014 a different one is already there."},
  };
  for (const auto& c : refusals) {
    auto result = create_comment_thread(root(), c.thread);
    ASSERT_FALSE(result) << c.name;
    EXPECT_EQ(result.error(), c.error) << c.name;
  }
  // Doing the same again writes nothing; deleting an id held twice removes both.
  const std::string before = read_text(root() / "comments.json");
  EXPECT_TRUE(create_comment_thread(root(), thread("c", "1", quote)));
  EXPECT_TRUE(set_comment_thread_resolved(root(), "c", false));
  EXPECT_TRUE(add_comment_reply(root(), "c", {"m1", "k", "Ann", "again", "3"}));
  EXPECT_EQ(read_text(root() / "comments.json"), before);
  EXPECT_EQ(add_comment_reply(root(), "c", {"m2", "k", "Ann", " ", "3"}).error(),
            "A reply needs something written in it.");
  write_text(root() / "comments.json",
             R"({"version":1,"threads":[)"
             R"({"id":"x","sectionId":"s","blockId":"p","quote":"q","start":0,"end":1,"createdAt":"1"},)"
             R"({"id":"x","sectionId":"s","blockId":"p","quote":"q","start":0,"end":1,"createdAt":"2"}]})");
  EXPECT_TRUE(delete_comment_thread(root(), "x")->threads.empty());
}

// Only the place follows the words: a reply given meanwhile, the resolved flag and the quote stay.
TEST_F(SideFiles, AMovedCommentTakesItsNewPlaceAndKeepsEverythingElse) {
  ASSERT_TRUE(create_comment_thread(root(), thread("a", "1", "butter in.")));
  ASSERT_TRUE(add_comment_reply(root(), "a", {"m2", "k", "Ann", "later", "2"}));
  ASSERT_TRUE(set_comment_thread_resolved(root(), "a", true));
  auto place = thread("a", "9", "other words");
  place.block_id = "second-half";
  place.start = 7;
  place.end = 17;
  auto gone = thread("deleted-meanwhile", "1");
  gone.block_id = "x";
  auto moved = move_comment_threads(root(), {place, gone});
  ASSERT_TRUE(moved) << moved.error();
  const auto stored = load_comments_file(root());
  ASSERT_EQ(stored.threads.size(), 1u);
  const auto& a = stored.threads[0];
  EXPECT_EQ(std::tie(a.block_id, a.start, a.end), std::tie(place.block_id, place.start, place.end));
  EXPECT_EQ(a.quote, "butter in.");
  EXPECT_EQ(a.created_at, "1");
  EXPECT_TRUE(a.resolved);
  EXPECT_EQ(a.messages.size(), 2u);
  // Nothing moved: nothing written.
  const std::string before = read_text(root() / "comments.json");
  EXPECT_TRUE(move_comment_threads(root(), {place}));
  EXPECT_EQ(read_text(root() / "comments.json"), before);
  EXPECT_EQ(before.find("lostCall"), std::string::npos);
  // A note's call lost at the place's end is stored with the place unchanged, and taken away again.
  place.lost_call_end = "12";
  ASSERT_TRUE(move_comment_threads(root(), {place}));
  EXPECT_EQ(load_comments_file(root()).threads[0].lost_call_end, std::optional<std::string>("12"));
  EXPECT_NE(read_text(root() / "comments.json").find(R"("lostCallEnd": "12")"), std::string::npos);
  place.lost_call_end.reset();
  ASSERT_TRUE(move_comment_threads(root(), {place}));
  EXPECT_EQ(read_text(root() / "comments.json"), before);
  // Another kind of value there (a file edited elsewhere) keeps the file whole and read.
  write_text(root() / "comments.json", R"({"version":1,"threads":[{"id":"t1","sectionId":"s1","blockId":"b1","quote":"q",)"
                                       R"("start":0,"end":5,"createdAt":"x","lostCallStart":5}]})");
  const auto edited = load_comments_file(root());
  ASSERT_EQ(edited.threads.size(), 1u);
  EXPECT_EQ(edited.threads[0].id, "t1");
  EXPECT_FALSE(fs::exists(root() / "comments.corrupt.json"));
}

// The lost-call keys of a file edited elsewhere are read as unknown keys are: a text is taken (the
// first of repeats), any other value, however deep, is passed over, and the file stays whole. A
// repeat of any other key still sets the file aside.
TEST_F(SideFiles, ALostCallOfAnotherKindOrRepeatedKeepsTheCommentsFileWhole) {
  const std::string deep = std::string(130, '[') + std::string(130, ']');
  const std::string deepest = std::string(100000, '[') + std::string(100000, ']');
  struct Row {
    std::string keys;
    std::string start, end;  // compact forms of what is read
    bool whole = true;
  };
  for (const Row& row : std::vector<Row>{
           {R"("lostCallEnd":"3","lostCallEnd":"4")", "null", R"("3")"},
           {R"("lostCallEnd":7,"lostCallEnd":"4","lostCallEnd":"5")", "null", R"("4")"},
           {R"("lostCallStart":"12","lostCallEnd":)" + deep, R"("12")", "null"},
           {R"("lostCallEnd":)" + deepest, "null", "null"},
           {R"("lostCallStart":{"a":[1]},"lostCallEnd":true)", "null", "null"},
           {R"("lostCallStart":null,"lostCallEnd":5)", "null", "null"},
           {R"("quote":"again")", "null", "null", false},
       }) {
    SCOPED_TRACE(row.keys.substr(0, 60));
    fs::remove(root() / "comments.corrupt.json");
    const std::string text =
        R"({"version":1,"threads":[{"id":"t1","sectionId":"s1","blockId":"b1","quote":"q","start":0,)"
        R"("end":5,"createdAt":"x",)" +
        row.keys + "}]}";
    write_text(root() / "comments.json", text);
    const auto file = load_comments_file(root());
    EXPECT_EQ(fs::exists(root() / "comments.corrupt.json"), !row.whole);
    if (!row.whole) {
      EXPECT_TRUE(file.threads.empty());
      continue;
    }
    EXPECT_EQ(file.threads.size(), 1u);
    if (file.threads.size() != 1u) continue;
    EXPECT_EQ(file.threads[0].id, "t1");
    EXPECT_EQ(json::write_compact(file.threads[0].lost_call_start), row.start);
    EXPECT_EQ(json::write_compact(file.threads[0].lost_call_end), row.end);
    EXPECT_EQ(read_text(root() / "comments.json"), text);
  }
}

TEST_F(SideFiles, ContinuityAndSystemUsesKeepDamagedFilesAndTheirVersions) {
  // Positional form read, written back as an object; the version is kept.
  write_text(root() / "continuity.json", R"([7,["x","x"]])");
  auto keys = dismiss_continuity_key(root(), "a");
  ASSERT_TRUE(keys) << keys.error_text();
  EXPECT_EQ(*keys, (std::vector<std::string>{"a", "x"}));
  EXPECT_EQ(read_text(root() / "continuity.json"),
            "{\n  \"version\": 7,\n  \"dismissed\": [\n    \"a\",\n    \"x\"\n  ]\n}");

  for (const char* damaged :
       {R"({"version":1})", R"({"version":1,"dismissed":null})", R"({"version":1,"dismissed":[]} x)"}) {
    write_text(root() / "continuity.json", damaged);
    auto listed = list_continuity_dismissals(root());
    ASSERT_FALSE(listed) << damaged;
    EXPECT_EQ(listed.error_text().rfind("JSON error: ", 0), 0u) << listed.error_text();
    EXPECT_FALSE(undismiss_continuity_key(root(), "a"));
    EXPECT_EQ(read_text(root() / "continuity.json"), damaged);
  }
  // Bytes that are not UTF-8 are a read failure, as for every stored JSON document, and stay.
  const std::string not_text = "{\"version\":1,\"dismissed\":[\"\xFF\"]}";
  write_text(root() / "continuity.json", not_text);
  EXPECT_EQ(list_continuity_dismissals(root()).error_text(), "IO error: stream did not contain valid UTF-8");
  EXPECT_FALSE(dismiss_continuity_key(root(), "a"));
  EXPECT_EQ(read_text(root() / "continuity.json"), not_text);
  write_text(root() / "system-uses.json", not_text);
  EXPECT_EQ(list_system_uses(root()).error_text(), "IO error: stream did not contain valid UTF-8");
  fs::remove(root() / "system-uses.json");
  // The key is checked before the damaged file is read.
  EXPECT_EQ(dismiss_continuity_key(root(), "  ").error_text(), "Invalid manifest: A dismissal needs a key");
  fs::remove(root() / "continuity.json");
  ASSERT_TRUE(undismiss_continuity_key(root(), "never"));
  EXPECT_EQ(read_text(root() / "continuity.json"), "{\n  \"version\": 1,\n  \"dismissed\": []\n}");

  // System uses: a withdraw writes the rest in their stored order, a declare writes them ordered.
  write_text(
      root() / "system-uses.json",
      R"({"version":9,"uses":[{"sectionId":"b","systemId":"x"},{"sectionId":"B","systemId":"x"},{"sectionId":"a","systemId":"x"}]})");
  auto left = undeclare_system_use(root(), "a", "x");
  ASSERT_TRUE(left) << left.error_text();
  EXPECT_EQ((*left)[0].section_id, "B");
  EXPECT_NE(read_text(root() / "system-uses.json").find("\"b\""), std::string::npos);
  EXPECT_LT(read_text(root() / "system-uses.json").find("\"b\""),
            read_text(root() / "system-uses.json").find("\"B\""));
  ASSERT_TRUE(declare_system_use(root(), {"c", "x", {}, {}}));
  const std::string ordered = read_text(root() / "system-uses.json");
  EXPECT_LT(ordered.find("\"B\""), ordered.find("\"b\""));
  EXPECT_NE(ordered.find("\"version\": 9"), std::string::npos);
  EXPECT_EQ(list_system_uses(root() / "gone").error_text(),
            "Project not found: Project folder does not exist: " + (root() / "gone").string());
}

TEST_F(SideFiles, TheStyleSheetSortsByLowerCaseAndRefusesOtherVersions) {
  auto entry = [](const char* term, model::StyleSheetSource source) {
    return model::StyleSheetEntry{term, "d", source, "t"};
  };
  using model::StyleSheetSource;
  auto merged = merge_style_sheet(
      root(), {entry("\xC3\x89tude", StyleSheetSource::ai), entry("b", StyleSheetSource::ai),
               entry(" z", StyleSheetSource::ai), entry("Apple", StyleSheetSource::ai)});
  ASSERT_TRUE(merged) << merged.error_text();
  std::vector<std::string> terms;
  for (const auto& e : *merged) terms.push_back(e.term);
  EXPECT_EQ(terms, (std::vector<std::string>{" z", "Apple", "b", "\xC3\x89tude"}));
  // Full lower-casing decides identity: "ÉTUDE" is the same term.
  auto set = set_style_sheet_entry(root(), entry("\xC3\x89TUDE", StyleSheetSource::author));
  ASSERT_TRUE(set);
  EXPECT_EQ(set->size(), 4u);

  write_text(root() / "style-sheet.json", R"({"version":2,"entries":[]})");
  EXPECT_EQ(get_style_sheet(root()).error_text(),
            "Invalid manifest: This style sheet uses file version 2; this build supports version 1. It was "
            "not changed.");
  EXPECT_FALSE(remove_style_sheet_term(root(), "b"));
  EXPECT_EQ(read_text(root() / "style-sheet.json"), R"({"version":2,"entries":[]})");
  write_text(root() / "style-sheet.json", "not json");
  EXPECT_EQ(set_style_sheet_entry(root(), entry(" ", StyleSheetSource::author)).error_text(),
            "Invalid manifest: Style sheet term cannot be empty");
}

}  // namespace
}  // namespace sorvel::persistence
