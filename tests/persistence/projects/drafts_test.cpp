// The drafts of a book: the list and its repairs, the draft commands' refusals, and the switch
// record's recovery in each of the states a crash can leave.
#include <gtest/gtest.h>

#include <cerrno>

#include "json/text.hpp"
#include "src/domain/story_blocks/word_counts.hpp"
#include "src/persistence/drafts/draft_operations.hpp"
#include "src/persistence/drafts/drafts_store.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/snapshots/snapshot_folder.hpp"
#include "tests/persistence/projects/project_fixture.hpp"

namespace sorvel::persistence {
namespace {

namespace fs = std::filesystem;
using testing::book_text;
using testing::read_text;
using testing::write_text;

std::string paragraph(const std::string& words) {
  return R"({"kind":"paragraph","id":"p","runs":[{"text":")" + words + R"("}]})";
}

class Drafts : public testing::ProjectTest {
 protected:
  void SetUp() override {
    ProjectTest::SetUp();
    project_ = make_project("Drafted", book_text(paragraph("one two three")));
  }
  std::string book() { return read_text(project_ / "book.json"); }
  fs::path project_;
};

TEST(DraftIds, FollowTheRule) {
  EXPECT_TRUE(valid_draft_id("a"));
  EXPECT_TRUE(valid_draft_id(std::string(64, 'a')));
  EXPECT_TRUE(valid_draft_id("draft-1_X"));
  for (const std::string& id : {std::string(65, 'a'), std::string(), std::string("a.b"), std::string("a/b"),
                                std::string("\xc3\xa9"), std::string("..")}) {
    EXPECT_FALSE(valid_draft_id(id)) << id;
  }
}

// The list's reader answers the record or why it cannot, and leaves a damaged file where it is.
TEST_F(Drafts, TheListIsReadWithoutBeingMovedAside) {
  const fs::path list = project_ / "drafts.json";
  write_text(list, R"({"version":1,"activeDraftId":"a","drafts":[{"id":"a"}]})");
  auto read = read_drafts_file(list);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->drafts.at(0).id, "a");
  write_text(list, R"({"version":1,"version":1})");
  auto damaged = read_drafts_file(list);
  ASSERT_FALSE(damaged);
  EXPECT_EQ(damaged.error().kind, ProjectErrorKind::Json);
  EXPECT_EQ(read_text(list), R"({"version":1,"version":1})");
  EXPECT_EQ(read_drafts_transaction_file(project_ / ".drafts-transaction.json").error().kind,
            ProjectErrorKind::Io);
}

// Every key of the switch record may be left out: a missing version reads as 0 and a missing
// text as empty, in the keyed and the positional form alike.
TEST_F(Drafts, TheSwitchRecordReadsWithItsKeysLeftOut) {
  const fs::path record = project_ / ".drafts-transaction.json";
  for (const std::string& text : {std::string(R"({"stage":"begin","activeId":"a","targetId":"b"})"),
                                  std::string(R"([])")}) {
    write_text(record, text);
    auto read = read_drafts_transaction_file(record);
    ASSERT_TRUE(read) << text << ": " << format_project_error(read.error());
    EXPECT_EQ(read->version, 0u) << text;
  }
  write_text(record, R"({"version":1,"stage":"book-swapped"})");
  auto read = read_drafts_transaction_file(record);
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, (model::DraftTransaction{1, "book-swapped", "", ""}));
}

// The list keeps its valid drafts in order; a listed id is matched exactly, case included.
TEST(DraftIds, ListsLoseInvalidDraftsAndAreSearchedExactly) {
  std::vector<model::DraftMeta> drafts(4);
  drafts[0].id = "b";
  drafts[1].id = "bad id";
  drafts[2].id = "a";
  drafts[3].id = std::string(65, 'x');
  drop_invalid_drafts(drafts);
  ASSERT_EQ(drafts.size(), 2u);
  EXPECT_EQ(drafts[0].id, "b");
  EXPECT_EQ(drafts[1].id, "a");
  EXPECT_TRUE(draft_is_listed(drafts, "a"));
  EXPECT_FALSE(draft_is_listed(drafts, "A"));
  EXPECT_FALSE(draft_is_listed(drafts, "bad id"));
}

TEST(WordCounts, CountWordsOfSectionsAndSkipParts) {
  const std::string chapter =
                        [](const std::string&id, const std::string&words) {
                          return R"({"kind":"chapter","id":")" + id + R"(","title":"t","nodes":[)" +
                                 paragraph(words) + "]}";
                        }("a", "x y z"),
                    chapter4 = R"({"kind":"chapter","id":"b","title":"t","nodes":[)" +
                               paragraph("  w\u00a0x\\ty  z ") + "]}";
  auto volume =
      json::read_text<model::Section>(R"({"kind":"Volume","id":"v","title":"V","sections":[)" + chapter +
                                      "," + chapter4 + R"(,{"kind":"Part","id":"p","title":"P"}]})");
  ASSERT_TRUE(volume) << volume.error();
  EXPECT_EQ(domain::node_word_count(*volume), 7u);
  auto heading =
      json::read_text<model::ContentNode>(R"({"kind":"heading","id":"h","level":1,"text":"Not counted"})");
  ASSERT_TRUE(heading) << heading.error();
  EXPECT_EQ(domain::content_node_word_count(*heading), 0u);
  EXPECT_EQ(domain::book_word_count("not a book"), 0u);
}

TEST_F(Drafts, ListWithoutFileIsSynthesizedAndNothingIsWritten) {
  const model::DraftsState state = read_drafts_state(project_);
  EXPECT_EQ(state.version, 1u);
  EXPECT_EQ(state.active_draft_id, "draft-1");
  ASSERT_EQ(state.drafts.size(), 1u);
  EXPECT_EQ(state.drafts[0].name, "Draft 1");
  EXPECT_EQ(state.drafts[0].content_file, "book.json");
  EXPECT_EQ(state.drafts[0].word_count, 3u);
  EXPECT_FALSE(fs::exists(project_ / "drafts.json"));
}

TEST_F(Drafts, UnusableListsReadAsAbsent) {
  for (const std::string list :
       {R"({"version":2,"activeDraftId":"a","drafts":[{"id":"a"}]})",
        R"({"activeDraftId":"a","drafts":[{"id":"a"}]})",
        R"({"version":1,"activeDraftId":"a b","drafts":[{"id":"a b"}]})",
        R"({"version":1,"activeDraftId":"a","drafts":[{"id":"a"}],"drafts":[{"id":"a"}]})"}) {
    write_text(project_ / "drafts.json", list);
    EXPECT_FALSE(load_drafts_index(project_).has_value()) << list;
  }
  write_text(
      project_ / "drafts.json",
      R"({"version":1,"activeDraftId":"a","extra":1,"drafts":[{"id":"a"},{"id":"b","createdAt":" "}]})");
  auto state = load_drafts_index(project_);
  ASSERT_TRUE(state.has_value());
  EXPECT_EQ(state->drafts[0].content_file, "book.json");
  EXPECT_EQ(state->drafts[1].content_file, "drafts/b.json");
  EXPECT_FALSE(state->drafts[1].created_at.empty());
}

// A list that cannot be read is not written over by the list a change starts afresh: it is kept
// beside it, every draft it named still there to find.
TEST_F(Drafts, AChangeKeepsAnUnusableListAside) {
  const std::string damaged =
      R"({"version":1,"activeDraftId":"draft-1","drafts":[{"id":"draft-1","wordCount":1.5},{"id":"draft-2","name":"Second"}]})";
  write_text(project_ / "drafts.json", damaged);
  auto created = create_draft(project_, std::string("Third"));
  ASSERT_TRUE(created) << created.error();
  std::vector<fs::path> aside;
  for (const auto& entry : fs::directory_iterator(project_))
    if (entry.path().filename().string().starts_with("drafts.unreadable-")) aside.push_back(entry.path());
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(read_text(aside[0]), damaged);
  EXPECT_TRUE(fs::exists(project_ / "drafts.json"));
}

TEST_F(Drafts, CreateRenameSwitchDeleteRoundTrip) {
  const std::string first_text = book();
  auto created = create_draft(project_, std::string("  Second  "));
  ASSERT_TRUE(created) << created.error();
  ASSERT_EQ(created->drafts.size(), 2u);
  EXPECT_EQ(created->drafts[1].name, "Second");
  EXPECT_EQ(created->active_draft_id, created->drafts[1].id);
  EXPECT_EQ(created->drafts[0].content_file, "drafts/draft-1.json");
  EXPECT_EQ(created->drafts[0].word_count, created->drafts[1].word_count);
  EXPECT_EQ(read_text(project_ / "drafts" / "draft-1.json"), first_text);
  EXPECT_EQ(book(), first_text);

  auto third = create_draft(project_, std::string("   "));
  ASSERT_TRUE(third) << third.error();
  EXPECT_EQ(third->drafts.back().name, "Draft 3");

  // Make the open draft different, then open the first one again.
  const std::string changed = book_text(paragraph("changed text here now"));
  write_text(project_ / "book.json", changed);
  const std::string open_id = third->active_draft_id;
  auto opened = switch_draft(project_, "draft-1");
  ASSERT_TRUE(opened) << opened.error();
  EXPECT_EQ(book(), first_text);
  EXPECT_FALSE(fs::exists(project_ / "drafts" / "draft-1.json"));
  EXPECT_FALSE(fs::exists(project_ / ".drafts-transaction.json"));
  EXPECT_EQ(read_text(project_ / "drafts" / (open_id + ".json")), changed);
  const model::DraftsState after = read_drafts_state(project_);
  EXPECT_EQ(after.active_draft_id, "draft-1");
  EXPECT_EQ(after.drafts[0].content_file, "book.json");
  EXPECT_EQ(after.drafts[2].word_count, 4u);

  auto read = read_saved_draft(project_, open_id);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(*read, changed);

  auto renamed = rename_draft(project_, open_id, " Renamed ");
  ASSERT_TRUE(renamed) << renamed.error();
  EXPECT_EQ(renamed->drafts[2].name, "Renamed");

  auto deleted = delete_draft(project_, open_id);
  ASSERT_TRUE(deleted) << deleted.error();
  EXPECT_EQ(deleted->drafts.size(), 2u);
  EXPECT_FALSE(fs::exists(project_ / "drafts" / (open_id + ".json")));
}

TEST_F(Drafts, RefusalsSayWhy) {
  EXPECT_EQ(rename_draft(project_, "nope", "x").error(), "That draft could not be found.");
  EXPECT_EQ(rename_draft(project_, "nope", "  ").error(), "A draft needs a name.");
  EXPECT_EQ(delete_draft(project_, "nope").error(), "That draft could not be found.");
  EXPECT_EQ(delete_draft(project_, "draft-1").error(),
            "A book keeps at least one draft, so this one was not deleted.");
  EXPECT_EQ(switch_draft(project_, "draft-1").error(), "That draft is already open.");
  ASSERT_TRUE(create_draft(project_, std::nullopt));
  const std::string open = read_drafts_state(project_).active_draft_id;
  EXPECT_EQ(delete_draft(project_, open).error(),
            "That draft is open. Open another draft first, then delete this one.");
  EXPECT_EQ(read_saved_draft(project_, open).error(), "The open draft is not a saved reference.");
  EXPECT_EQ(read_saved_draft(project_, "../x").error(), "That draft's identity is not valid.");

  const std::string before = read_text(project_ / "drafts.json");
  write_text(project_ / "drafts" / "draft-1.json", "not a book");
  EXPECT_EQ(switch_draft(project_, "draft-1").error(),
            "That draft's text could not be read, so nothing was changed.");
  EXPECT_EQ(delete_draft(project_, "draft-1").error(),
            "That draft's text could not be read, so it was not deleted.");
  EXPECT_EQ(read_saved_draft(project_, "draft-1").error(), "That saved draft's text is not a readable book.");
  fs::remove(project_ / "drafts" / "draft-1.json");
  EXPECT_EQ(switch_draft(project_, "draft-1").error(),
            "That draft's text could not be found, so nothing was changed.");
  EXPECT_EQ(read_text(project_ / "drafts.json"), before);
  // A dormant draft whose file is gone is removed from the list.
  auto deleted = delete_draft(project_, "draft-1");
  ASSERT_TRUE(deleted) << deleted.error();
  EXPECT_EQ(deleted->drafts.size(), 1u);
}

// The book file is the manifest's; a folder without a manifest keeps it in "book.json", and a
// branch working copy without its manifest is refused.
TEST_F(Drafts, TheBookFileOfAProjectWithOrWithoutManifest) {
  auto named = locate_book_file(project_);
  ASSERT_TRUE(named) << named.error_text();
  EXPECT_EQ(*named, fs::canonical(project_) / "book.json");

  const fs::path bare = root() / "Bare.bookproj";
  fs::create_directories(bare);
  auto missing = locate_book_file(bare);
  ASSERT_TRUE(missing) << missing.error_text();
  EXPECT_EQ(*missing, fs::canonical(bare) / "book.json");
  fs::create_directories(bare / "book.json");
  auto folder = locate_book_file(bare);
  ASSERT_FALSE(folder);
  EXPECT_NE(folder.error_text().find("has the wrong file type"), std::string::npos) << folder.error_text();

  const fs::path branch = root() / "branches" / "b1";
  fs::create_directories(branch / "Working.bookproj");
  write_text(branch / "branch.json",
             R"({"version":1,"bookFile":"book.json","branchBookId":"x",)"
             R"("identity":{"id":"b1","name":"n","baseBookId":"a","baseWorldId":"w"}})");
  // The error is the project store's own, of its invalid-manifest kind, for callers to format.
  auto unbound = locate_book_file(branch / "Working.bookproj");
  ASSERT_FALSE(unbound);
  EXPECT_EQ(unbound.error().kind, ProjectErrorKind::InvalidManifest);
  EXPECT_EQ(unbound.error_text(), "Invalid manifest: The branch manifest is missing");
  // A folder that is not there has no manifest: looking for its branch fails with the system's
  // text for the missing folder.
  auto gone = locate_book_file(root() / "Gone.bookproj");
  EXPECT_EQ(gone.error().kind, ProjectErrorKind::Io);
  EXPECT_EQ(gone.error_text(), "IO error: " + os_error_text(ENOENT));
}

// Create, switch and delete each keep the text they put away or remove in the snapshot store
// first; for a delete the dormant draft's file is its only copy.
TEST_F(Drafts, ChangesKeepASnapshotOfTheTextTheyPutAway) {
  const auto newest = [&]() -> std::pair<std::string, std::string> {
    const auto list = read_snapshot_index(project_ / "snapshots");
    if (list.empty()) return {};
    auto packed = read_text(project_ / "snapshots" / list.front().file);
    auto text = gunzip_snapshot(packed);
    return {list.front().reason, text ? *text : std::string()};
  };
  const auto words = [](const std::string& text) { return domain::book_word_count(text); };

  const std::string first = book();
  ASSERT_TRUE(create_draft(project_, std::nullopt));
  EXPECT_EQ(newest(), std::make_pair(std::string("draft-create"), first));

  const std::string second = book_text(paragraph("the second draft has six words"));
  write_text(project_ / "book.json", second);
  ASSERT_TRUE(switch_draft(project_, "draft-1"));
  EXPECT_EQ(newest(), std::make_pair(std::string("draft-switch"), second));

  const std::string dormant = read_drafts_state(project_).drafts[1].id;
  ASSERT_TRUE(delete_draft(project_, dormant));
  const auto [reason, kept] = newest();
  EXPECT_EQ(reason, "draft-delete");
  EXPECT_EQ(words(kept), 6u) << "the deleted draft's text is kept";

  // A dormant draft whose file is already gone is removed without a snapshot.
  ASSERT_TRUE(create_draft(project_, std::nullopt));
  ASSERT_TRUE(switch_draft(project_, "draft-1"));
  const model::DraftsState state = read_drafts_state(project_);
  const std::string gone = state.drafts[1].id;
  fs::remove(project_ / "drafts" / (gone + ".json"));
  const std::size_t before = read_snapshot_index(project_ / "snapshots").size();
  ASSERT_TRUE(delete_draft(project_, gone));
  EXPECT_EQ(read_snapshot_index(project_ / "snapshots").size(), before);
}

TEST_F(Drafts, ReadingChecksTheStoredFileName) {
  ASSERT_TRUE(create_draft(project_, std::nullopt));
  auto state = read_drafts_state(project_);
  state.drafts[0].content_file = "drafts\\draft-1.json";
  ASSERT_TRUE(save_drafts_index(project_, state));
  EXPECT_TRUE(read_saved_draft(project_, "draft-1"));
  state.drafts[0].content_file = "drafts/other.json";
  ASSERT_TRUE(save_drafts_index(project_, state));
  EXPECT_EQ(read_saved_draft(project_, "draft-1").error(),
            "That saved draft's file does not match its identity.");
  ASSERT_TRUE(write_draft_transaction(project_, "begin", "a", "b"));
  EXPECT_EQ(read_saved_draft(project_, "draft-1").error(),
            "Reopen this book to finish its interrupted draft switch first.");
}

// The record against the files: recovery completes only a switch whose book file already holds
// the target's text, and drops every record that does not belong to the list.
TEST_F(Drafts, RecoveryFinishesOrDropsTheRecord) {
  ASSERT_TRUE(create_draft(project_, std::string("B")));
  const std::string b = read_drafts_state(project_).active_draft_id;
  const std::string a_text = read_text(project_ / "drafts" / "draft-1.json");
  const std::string b_text = book_text(paragraph("bee"));
  write_text(project_ / "book.json", b_text);
  const std::string list = read_text(project_ / "drafts.json");

  struct Case {
    const char* name;
    std::string record;
    bool book_holds_target;
    bool completes;
  };
  auto record = [](const std::string& stage, const std::string& active, const std::string& target,
                   int version = 1) {
    return R"({"version":)" + std::to_string(version) + R"(,"stage":")" + stage + R"(","activeId":")" +
           active + R"(","targetId":")" + target + R"("})";
  };
  const std::vector<Case> cases = {
      {"begin, book still outgoing", record("begin", b, "draft-1"), false, false},
      {"begin, book swapped", record("begin", b, "draft-1"), true, true},
      {"book-swapped", record("book-swapped", b, "draft-1"), true, true},
      {"book-swapped but rolled back", record("book-swapped", b, "draft-1"), false, false},
      {"version 2", record("begin", b, "draft-1", 2), true, false},
      {"equal ids", record("begin", b, b), true, false},
      {"id with a slash", record("begin", b, "a/b"), true, false},
      {"foreign list", record("begin", "someone", "draft-1"), true, false},
      {"not JSON", "{", true, false},
      // Every key but the version may be missing: a record without its stage is judged as "begin".
      {"no stage, book swapped", R"({"version":1,"activeId":")" + b + R"(","targetId":"draft-1"})", true,
       true},
      {"no stage, book still outgoing", R"({"version":1,"activeId":")" + b + R"(","targetId":"draft-1"})",
       false, false},
      {"no version", R"({"stage":"book-swapped","activeId":")" + b + R"(","targetId":"draft-1"})", true,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_text(project_ / "drafts.json", list);
    write_text(project_ / "drafts" / (b + ".json"), b_text);
    write_text(project_ / "drafts" / "draft-1.json", a_text);
    write_text(project_ / "book.json", c.book_holds_target ? a_text : b_text);
    write_text(project_ / ".drafts-transaction.json", c.record);
    ASSERT_TRUE(recover_draft_transaction(project_));
    EXPECT_FALSE(fs::exists(project_ / ".drafts-transaction.json"));
    const model::DraftsState state = read_drafts_state(project_);
    EXPECT_EQ(state.active_draft_id, c.completes ? "draft-1" : b);
    EXPECT_EQ(fs::exists(project_ / "drafts" / "draft-1.json"), !c.completes);
  }
}

// A draft is a whole book and has no size limit of its own: one put away at over 64 MiB reads
// back whole, and recovery recounts its words.
TEST_F(Drafts, DraftsOfAnySizeReadWhole) {
  constexpr std::size_t kWords = 34u << 20;  // two bytes each: 68 MiB of text
  std::string words;
  words.reserve(2 * kWords);
  for (std::size_t i = 0; i < kWords; ++i) words += "w ";
  const std::string big = book_text(paragraph(words));
  words.clear();
  words.shrink_to_fit();
  write_text(project_ / "book.json", big);
  ASSERT_TRUE(create_draft(project_, std::string("B")));
  auto read = read_saved_draft(project_, "draft-1");
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->size(), big.size());

  // The switch from B to draft-1 got as far as the swapped book file; B's stored count is stale.
  model::DraftsState state = read_drafts_state(project_);
  const std::string b = state.active_draft_id;
  state.drafts[1].word_count = 0;
  ASSERT_TRUE(save_drafts_index(project_, state));
  write_text(project_ / "drafts" / (b + ".json"), big);
  ASSERT_TRUE(write_draft_transaction(project_, "book-swapped", b, "draft-1"));
  ASSERT_TRUE(recover_draft_transaction(project_));
  state = read_drafts_state(project_);
  EXPECT_EQ(state.active_draft_id, "draft-1");
  ASSERT_EQ(state.drafts[1].id, b);
  EXPECT_EQ(state.drafts[1].word_count, kWords);
}

}  // namespace
}  // namespace sorvel::persistence
