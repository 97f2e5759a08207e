// Crash safety by simulation: the atomic writer and a multi-file transaction run in a child
// process that is killed with SIGKILL at every step of their disk work in turn; then every
// target must hold its old or its new whole content, and recovery must bring the transaction
// to all-old or all-new. Recovery itself is then killed at each of its steps as well.
#include <gtest/gtest.h>

#include "src/persistence/drafts/draft_operations.hpp"
#include "src/persistence/drafts/drafts_store.hpp"
#include "src/persistence/files/reads/content_hash.hpp"
#include "src/persistence/files/reads/deadline_reads.hpp"
#include "src/persistence/files/writes/atomic_write.hpp"
#include "src/persistence/transactions/journalled_transaction.hpp"
#include "tests/persistence/child_process.hpp"
#include "tests/persistence/projects/project_fixture.hpp"
#include "tests/persistence/temp_folder.hpp"

namespace sorvel::persistence {
namespace {

namespace fs = std::filesystem;
using testing::read_text;
using testing::write_text;

std::string filler(char c, size_t size) {
  std::string text(size, c);
  for (size_t i = 0; i < size; i += 97) text[i] = '\n';
  return text;
}

const std::string kSettingsOld = filler('s', 40000), kSettingsNew = filler('S', 50000);
const std::string kA0 = filler('a', 70000), kA1 = filler('A', 90000);
const std::string kG0 = "to be deleted", kC1 = filler('c', 30000);
const std::string kW0 = filler('w', 20000), kW1 = filler('W', 10), kX0 = "inside a removed folder";

// The files of a folder tree as "relative path -> start of the content hash" ("/" after folder
// names), short enough to read in a failure message.
std::string short_hash(const std::string& content) { return content_hash_hex(content).substr(0, 12); }
std::map<std::string, std::string> tree(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const std::string relative = fs::relative(it->path(), root).string();
    files[it->is_directory() ? relative + "/" : relative] =
        it->is_directory() ? "" : short_hash(read_text(it->path()));
  }
  return files;
}

class CrashSafety : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process crashes do not depend on the device, so a memory file system keeps this fast.
    base_ = fs::exists("/dev/shm") && ::access("/dev/shm", W_OK) == 0 ? fs::path("/dev/shm")
                                                                      : fs::temp_directory_path();
    std::string pattern = (base_ / "sorvel-crash-XXXXXX").string();
    root_ = fs::canonical(::mkdtemp(pattern.data()));
    fs::create_directories(root_ / "home");
    ::setenv("HOME", (root_ / "home").c_str(), 1);
    book_ = root_ / "book";
    world_ = root_ / "world";
    txn_ = root_ / "book-transaction";
    owners_ = {{"book", book_}, {"world", world_}};
    old_book_ = {{"a.json", short_hash(kA0)}, {"gone.txt", short_hash(kG0)}};
    new_book_ = {{"a.json", short_hash(kA1)}, {"new/", ""}, {"new/c.json", short_hash(kC1)}};
    old_world_ = {{"world.json", short_hash(kW0)}, {"olddir/", ""}, {"olddir/x", short_hash(kX0)}};
    new_world_ = {{"world.json", short_hash(kW1)}};
  }
  void TearDown() override { fs::remove_all(root_); }

  void reset() {
    for (const fs::path& p : {book_, world_, txn_, root_ / "settings"}) fs::remove_all(p);
    for (const auto& entry : fs::directory_iterator(root_)) {
      if (entry.path().filename().string().starts_with(".branch-")) fs::remove_all(entry.path());
    }
    fs::create_directories(book_);
    fs::create_directories(world_ / "olddir");
    fs::create_directories(root_ / "settings");
    write_text(root_ / "settings" / "settings.json", kSettingsOld);
    write_text(book_ / "a.json", kA0);
    write_text(book_ / "gone.txt", kG0);
    write_text(world_ / "world.json", kW0);
    write_text(world_ / "olddir" / "x", kX0);
  }

  bool run() {
    if (!write_file_atomically(root_ / "settings" / "settings.json", kSettingsNew)) return false;
    return commit_file_transaction(txn_, owners_,
                                   {{"book", "a.json", content_hash_hex(kA0), kA1},
                                    {"book", "gone.txt", content_hash_hex(kG0), std::nullopt},
                                    {"book", "new/c.json", std::nullopt, kC1},
                                    {"world", "world.json", content_hash_hex(kW0), kW1},
                                    {"world", "olddir/x", content_hash_hex(kX0), std::nullopt}},
                                   {{"book", "new", false, true}, {"world", "olddir", true, false}})
        .ok();
  }

  // Each target right after a crash: its old or new whole content (or absent where one is absent).
  void expect_each_target_whole() {
    const std::string settings = read_text(root_ / "settings" / "settings.json");
    EXPECT_TRUE(settings == kSettingsOld || settings == kSettingsNew)
        << "settings hold neither whole content";
    auto one_of = [](const fs::path& path, std::optional<std::string> old_content,
                     std::optional<std::string> new_content) {
      std::optional<std::string> now;
      if (fs::exists(path)) now = read_text(path);
      EXPECT_TRUE(now == old_content || now == new_content) << path << " holds neither whole content";
    };
    one_of(book_ / "a.json", kA0, kA1);
    one_of(book_ / "gone.txt", kG0, std::nullopt);
    one_of(book_ / "new" / "c.json", std::nullopt, kC1);
    one_of(world_ / "world.json", kW0, kW1);
    one_of(world_ / "olddir" / "x", kX0, std::nullopt);
  }

  // After recovery: nothing pending, and the two owners wholly old or wholly new, with no slot left.
  void expect_settled(bool committed) {
    EXPECT_FALSE(fs::exists(txn_));
    EXPECT_EQ(tree(book_), committed ? new_book_ : old_book_);
    EXPECT_EQ(tree(world_), committed ? new_world_ : old_world_);
  }

  // Saves and restores the whole test folder, so several recoveries can start from one crash.
  void snapshot() {
    fs::remove_all(root_.string() + ".snap");
    fs::copy(root_, root_.string() + ".snap", fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  }
  void restore() {
    fs::remove_all(root_);
    fs::copy(root_.string() + ".snap", root_, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  }

  fs::path base_, root_, book_, world_, txn_;
  TransactionOwners owners_;
  std::map<std::string, std::string> old_book_, new_book_, old_world_, new_world_;
};

TEST_F(CrashSafety, KilledAtEveryStepThenRecovered) {
  reset();
  const int steps = testing::count_steps([&] { run(); });
  ASSERT_GT(steps, 30);
  int kill_points = 0, recovery_kill_points = 0;
  for (int k = 1; k <= steps; ++k) {
    SCOPED_TRACE("killed at step " + std::to_string(k));
    reset();
    auto outcome = testing::run_killed_at(k, nullptr, [&] { return run(); });
    ASSERT_TRUE(outcome.killed);
    ++kill_points;
    expect_each_target_whole();
    // Committed: the marker is there, or the folder was already retired after it.
    bool committed = fs::exists(txn_ / "committed");
    for (const auto& entry : fs::directory_iterator(root_)) {
      if (entry.path().filename().string().starts_with(".branch-retired-")) committed = true;
    }
    const bool pending = fs::exists(txn_);

    if (pending && !committed) {
      // Kill the recovery too, at each of its steps, starting every time from this crash.
      snapshot();
      for (int m = 1;; ++m) {
        SCOPED_TRACE("recovery killed at step " + std::to_string(m));
        restore();
        auto recovery =
            testing::run_killed_at(m, nullptr, [&] { return recover_file_transaction(txn_, owners_).ok(); });
        if (!recovery.killed) {
          EXPECT_EQ(recovery.exit_code, 0);
          break;
        }
        ++recovery_kill_points;
        expect_each_target_whole();
        auto again = recover_file_transaction(txn_, owners_);
        ASSERT_TRUE(again) << again.error();
        expect_settled(false);
      }
      restore();
      fs::remove_all(root_.string() + ".snap");
    }
    auto recovered = recover_file_transaction(txn_, owners_);
    ASSERT_TRUE(recovered) << recovered.error();
    expect_settled(committed);
  }
  // The run to its end, for contrast.
  reset();
  ASSERT_TRUE(run());
  expect_settled(true);
  std::printf("crash points: %d in the writer and the commit, %d in recovery\n", kill_points,
              recovery_kill_points);
  EXPECT_GE(kill_points + recovery_kill_points, 200);
}

// A draft switch killed at every step of its disk work, and the recovery that opening the book
// runs killed at every step of its own: the book then opens with the old or the new draft, every
// draft's text is whole and the list names exactly the draft the book file holds.
class DraftSwitchCrash : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path base = fs::exists("/dev/shm") && ::access("/dev/shm", W_OK) == 0
                              ? fs::path("/dev/shm")
                              : fs::temp_directory_path();
    std::string pattern = (base / "sorvel-draft-crash-XXXXXX").string();
    root_ = fs::canonical(::mkdtemp(pattern.data()));
    fs::create_directories(root_ / "home");
    ::setenv("HOME", (root_ / "home").c_str(), 1);
    auto text = [](const std::string& word) {
      std::string words;
      for (int i = 0; i < 20000; ++i) words += word + " ";
      return testing::book_text(R"({"kind":"paragraph","id":"p","runs":[{"text":")" + words + R"("}]})");
    };
    old_text_ = text("old");
    new_text_ = text("new");
    auto created = create_project_folder(root_ / "shelf", "Crash", testing::book_from(new_text_), false);
    ASSERT_TRUE(created.ok()) << created.error_text();
    project_ = created->folder;
    write_text(project_ / "book.json", old_text_);
    auto state = create_draft(project_, std::string("Open"));
    ASSERT_TRUE(state) << state.error();
    open_id_ = state->active_draft_id;
    // The dormant "draft-1" holds the new text; the open draft the old one.
    write_text(project_ / "drafts" / "draft-1.json", new_text_);
    text_of_ = {{open_id_, old_text_}, {"draft-1", new_text_}};
    fs::copy(project_, root_ / "pristine", fs::copy_options::recursive);
  }
  void TearDown() override { fs::remove_all(root_); }

  void reset() {
    fs::remove_all(project_);
    fs::copy(root_ / "pristine", project_, fs::copy_options::recursive);
  }

  // Opens the book as the program does, then checks the book, the list and every draft file.
  void expect_opens_whole() {
    ReadDeadline deadline;
    deadline.deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    auto opened = open_project_read(std::nullopt, project_, deadline);
    ASSERT_TRUE(opened) << opened.error();
    EXPECT_FALSE(fs::exists(project_ / kDraftTransactionFile));
    auto state = load_drafts_index(project_);
    ASSERT_TRUE(state.has_value()) << "the list is not usable";
    ASSERT_EQ(state->drafts.size(), 2u);
    const std::string book = read_text(project_ / "book.json");
    EXPECT_TRUE(book == old_text_ || book == new_text_) << "the book file holds neither draft";
    EXPECT_EQ(book, text_of_[state->active_draft_id]) << "the list names another draft than the book holds";
    for (const model::DraftMeta& draft : state->drafts) {
      EXPECT_TRUE(text_of_.contains(draft.id));
      if (draft.id == state->active_draft_id) continue;
      EXPECT_EQ(read_text(project_ / "drafts" / (draft.id + ".json")), text_of_[draft.id])
          << "dormant draft " << draft.id << " is not whole";
    }
  }

  fs::path root_, project_;
  std::string old_text_, new_text_, open_id_;
  std::map<std::string, std::string> text_of_;
};

TEST_F(DraftSwitchCrash, KilledAtEveryStepThenOpened) {
  reset();
  const int steps = testing::count_steps([&] { (void)switch_draft(project_, "draft-1"); });
  ASSERT_GT(steps, 15);
  int recovery_points = 0;
  for (int k = 1; k <= steps; ++k) {
    SCOPED_TRACE("switch killed at step " + std::to_string(k));
    reset();
    auto outcome = testing::run_killed_at(k, nullptr, [&] { return switch_draft(project_, "draft-1").ok(); });
    ASSERT_TRUE(outcome.killed);
    if (fs::exists(project_ / kDraftTransactionFile)) {
      // The opening's recovery killed at each of its steps, each time from this crash.
      fs::copy(project_, root_ / "crashed", fs::copy_options::recursive);
      for (int m = 1;; ++m) {
        SCOPED_TRACE("recovery killed at step " + std::to_string(m));
        auto recovery =
            testing::run_killed_at(m, nullptr, [&] { return recover_draft_transaction(project_).ok(); });
        if (!recovery.killed) break;
        ++recovery_points;
        expect_opens_whole();
        fs::remove_all(project_);
        fs::copy(root_ / "crashed", project_, fs::copy_options::recursive);
      }
      fs::remove_all(project_);
      fs::copy(root_ / "crashed", project_, fs::copy_options::recursive);
      fs::remove_all(root_ / "crashed");
    }
    expect_opens_whole();
  }
  reset();
  ASSERT_TRUE(switch_draft(project_, "draft-1"));
  EXPECT_EQ(read_text(project_ / "book.json"), new_text_);
  std::printf("draft switch: %d kill points, %d in recovery\n", steps, recovery_points);
}

}  // namespace
}  // namespace sorvel::persistence
