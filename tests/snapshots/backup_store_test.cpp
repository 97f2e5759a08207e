// Backups of a project into the author's backup folder: named, listed and pruned by instant,
// copied under the storage lock, ten kept per book and only the store's own folders ever deleted.
#include "src/persistence/backup_store/backup_store.hpp"

#include <gtest/gtest.h>

#include <chrono>

#include "src/persistence/backup_store/backup_ledger.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "tests/persistence/child_process.hpp"
#include "tests/persistence/projects/project_fixture.hpp"

namespace sorvel::persistence {
namespace {

namespace fs = std::filesystem;
using testing::folder_names;
using testing::read_text;
using testing::write_text;

class BackupStore : public testing::ProjectTest {
 protected:
  fs::path project_, target_;
  void SetUp() override {
    ProjectTest::SetUp();
    project_ = make_project("Night");
    target_ = root() / "backups";
    fs::create_directories(target_);
  }
  std::string now(int minute, const char* tail = "Z") {
    char text[64];
    std::snprintf(text, sizeof text, "2025-03-04T10:%02d:30.250%s", minute, tail);
    return text;
  }
  std::vector<std::string> listed() {
    std::vector<std::string> names;
    for (const auto& entry : list_backups(target_, "The Long Night")) names.push_back(entry.folder);
    return names;
  }
};

TEST_F(BackupStore, ABackupIsACompleteDatedCopyListedNewestFirst) {
  write_text(project_ / "stray.tmp", "temporary");
  write_text(project_ / "NOTES.TMP", "kept");
  auto first = run_backup(project_, target_, "The Long Night", now(15));
  ASSERT_TRUE(first.ok()) << first.error_text();
  ASSERT_EQ(first->size(), 1u);
  EXPECT_EQ((*first)[0].folder, "the-long-night-2025-03-04T10-15-30.250Z");
  EXPECT_EQ((*first)[0].taken_at, "2025-03-04T10:15:30.250+00:00");
  const fs::path copy = target_ / (*first)[0].folder;
  EXPECT_EQ(read_text(copy / "book.json"), read_text(project_ / "book.json"));
  EXPECT_FALSE(fs::exists(copy / "stray.tmp"));
  EXPECT_TRUE(fs::exists(copy / "NOTES.TMP"));
  EXPECT_GT((*first)[0].bytes, 0u);

  auto second = run_backup(project_, target_, "The Long Night", "2025-03-04T10:16:30Z");
  ASSERT_TRUE(second.ok());
  EXPECT_EQ((*second)[0].taken_at, "2025-03-04T10:16:30+00:00");
  auto again = run_backup(project_, target_, "The Long Night", "2025-03-04T10:16:30Z");
  ASSERT_FALSE(again.ok());
  EXPECT_NE(again.error_text().find("A copy already exists at "), std::string::npos);
  for (const auto& name : folder_names(target_)) EXPECT_EQ(name.find(".partial"), std::string::npos) << name;
}

TEST_F(BackupStore, RefusalsComeBeforeAnythingIsCopied) {
  const struct {
    fs::path project, target;
    std::string now, text;
  } cases[] = {
      {root() / "none", target_, now(1), "Project not found: There is no project at "},
      {project_, root() / "none", now(1), "Project not found: The backup folder is not there: "},
      {project_, target_, "2025-03-04", "Invalid manifest: The backup date is invalid."},
  };
  for (const auto& c : cases) {
    auto run = run_backup(c.project, c.target, "Night", c.now);
    ASSERT_FALSE(run.ok());
    EXPECT_EQ(run.error_text().substr(0, c.text.size()), c.text);
  }
  EXPECT_TRUE(folder_names(target_).empty());
  auto made = run_backup(project_, target_, "Night", now(1));
  ASSERT_TRUE(made.ok());
  auto inside = run_backup(project_, target_ / (*made)[0].folder, "Night", now(2));
  ASSERT_FALSE(inside.ok());
  EXPECT_EQ(inside.error_text(),
            "Invalid manifest: [backup-inside-copy] Choose a folder outside the dated backup.");
}

// A `now` with a numeric offset names its folder in UTC, so it is listed, counted and pruned
// like every other.
TEST_F(BackupStore, ATimeWithAnOffsetIsTheSameInstantInUtc) {
  auto run = run_backup(project_, target_, "The Long Night", "2025-03-04T12:15:30.250+02:00");
  ASSERT_TRUE(run.ok()) << run.error_text();
  ASSERT_EQ(run->size(), 1u);
  EXPECT_EQ((*run)[0].folder, "the-long-night-2025-03-04T10-15-30.250Z");
  EXPECT_EQ(backup_status_for_book(target_, "The Long Night", now(0)).count, 1u);
  // Instants, not texts, order the list: 10:20 at +02:00 is before 10:00Z.
  ASSERT_TRUE(run_backup(project_, target_, "The Long Night", "2025-03-04T10:20:00+02:00").ok());
  ASSERT_TRUE(run_backup(project_, target_, "The Long Night", "2025-03-04T10:00:00Z").ok());
  EXPECT_EQ(listed(), (std::vector<std::string>{"the-long-night-2025-03-04T10-15-30.250Z",
                                                "the-long-night-2025-03-04T10-00-00Z",
                                                "the-long-night-2025-03-04T08-20-00Z"}));
}

// A dated folder with a manifest is listed and counted as a backup of its book, but only the
// store's own are pruned: the ones its ledger in the backup folder names. Without that record
// nothing is the store's to delete.
TEST_F(BackupStore, PruningKeepsTenAndNeverDeletesAFolderItDidNotMake) {
  const fs::path look_alike = target_ / "the-long-night-2020-01-01T00-00-00Z";
  fs::create_directories(look_alike);
  write_text(look_alike / "manifest.json", read_text(project_ / "manifest.json"));
  write_text(look_alike / "mine.txt", "the author's own notes");
  // Another book's backups are never touched.
  ASSERT_TRUE(run_backup(project_, target_, "Other Book", now(0)).ok());
  for (int i = 1; i <= 12; ++i) ASSERT_TRUE(run_backup(project_, target_, "The Long Night", now(i)).ok());
  auto names = listed();
  ASSERT_EQ(names.size(), 11u);
  EXPECT_EQ(names.front(), "the-long-night-2025-03-04T10-12-30.250Z");
  EXPECT_EQ(names[9], "the-long-night-2025-03-04T10-03-30.250Z");
  EXPECT_EQ(names.back(), look_alike.filename());
  EXPECT_EQ(read_text(look_alike / "mine.txt"), "the author's own notes");
  EXPECT_FALSE(fs::exists(target_ / "the-long-night-2025-03-04T10-01-30.250Z"));
  EXPECT_EQ(list_backups(target_, "Other Book").size(), 1u);
  // The backup holds the project's files and nothing of the store's own.
  EXPECT_EQ(folder_names(target_ / names.front()), folder_names(project_));

  fs::remove(target_ / std::string(kBackupLedgerFile));
  ASSERT_TRUE(run_backup(project_, target_, "The Long Night", now(13)).ok());
  EXPECT_EQ(listed().size(), 12u);
}

// The look for the project's own copy inside a dated folder goes up to the root, however deep.
TEST_F(BackupStore, ADatedFolderHoldingTheProjectsCopyIsFoundAtAnyDepth) {
  fs::path base = root();
  for (int i = 0; i < 70; ++i) base /= "d";
  const fs::path dated = base / "night-2025-03-04T10-00-00Z";
  fs::path inner = dated;
  for (int i = 0; i < 65; ++i) inner /= "d";
  fs::create_directories(inner / "night-2025-03-04T10-05-00Z");
  EXPECT_TRUE(is_dated_backup(dated));
  EXPECT_FALSE(is_dated_backup(base / "other-2025-03-04T10-00-00Z"));
}

TEST_F(BackupStore, TheCopyIsMadeUnderTheStorageLock) {
  static bool held_at_copy = false;
  set_storage_step_hook([](const char* step) {
    if (std::string_view(step) == "backup:copied") held_at_copy = storage_lock_held();
  });
  ASSERT_TRUE(run_backup(project_, target_, "Night", now(1)).ok());
  set_storage_step_hook(nullptr);
  EXPECT_TRUE(held_at_copy);
}

TEST_F(BackupStore, ABackupFolderInsideTheProjectHoldsNoEarlierBackups) {
  const fs::path inside = project_ / "backups";
  fs::create_directories(inside);
  ASSERT_TRUE(run_backup(project_, inside, "Night", now(1)).ok());
  auto second = run_backup(project_, inside, "Night", now(2));
  ASSERT_TRUE(second.ok());
  const fs::path newest = inside / (*second)[0].folder;
  EXPECT_TRUE(fs::exists(newest / "book.json"));
  EXPECT_TRUE(folder_names(newest / "backups").empty());
}

TEST_F(BackupStore, ARestoreIsANewProjectAndNeverWritesOverOne) {
  // Every file the backup holds comes back, whatever its name.
  write_text(project_ / ".sorvel-backup.json", "{\"mine\": true}");
  auto made = run_backup(project_, target_, "Night", now(1));
  ASSERT_TRUE(made.ok());
  const std::string folder = (*made)[0].folder;
  const fs::path destination = root() / "restored/deep/Night copy.bookproj";
  auto restored = restore_backup_copy(target_, folder, destination);
  ASSERT_TRUE(restored.ok()) << restored.error_text();
  EXPECT_EQ(read_text(destination / "book.json"), read_text(project_ / "book.json"));
  EXPECT_EQ(read_text(destination / ".sorvel-backup.json"), "{\"mine\": true}");
  auto book = read_backup_book(target_, folder);
  ASSERT_TRUE(book.ok()) << book.error_text();
  EXPECT_EQ(book->id, "book-1");

  const struct {
    std::string folder;
    fs::path destination;
    std::string text;
  } refused[] = {
      {folder, destination, "Invalid manifest: There is already something at "},
      {"..", root() / "x", "Invalid manifest: That backup name is not valid."},
      {"a/b", root() / "x", "Invalid manifest: That backup name is not valid."},
      {"a\\b", root() / "x", "Invalid manifest: That backup name is not valid."},
      {".", root() / "x", "Invalid manifest: That backup name is not valid."},
      {"", root() / "x", "Invalid manifest: That backup name is not valid."},
      {"C:drive", root() / "x", "Invalid manifest: That backup name is not valid."},
      {folder, root() / "empty", "Invalid manifest: There is already something at "},
      {folder, root() / "into/inner",
       "Invalid manifest: Choose a restore location outside the dated backup."},
      {"gone", root() / "x", "Project not found: That backup is no longer in the folder."},
      {"dangling", root() / "x", "Project not found: That backup is no longer in the folder."},
      {folder, target_ / folder / "inner",
       "Invalid manifest: Choose a restore location outside the dated backup."},
      {folder, root() / "into", "Invalid manifest: There is already something at "},
      {folder, root() / "pointing nowhere", "Invalid manifest: A copy already exists at "},
  };
  fs::create_symlink(root() / "nowhere", root() / "pointing nowhere");
  fs::create_directory(root() / "empty");
  fs::create_symlink(root() / "nowhere", target_ / "dangling");
  fs::create_directory_symlink(target_ / folder, root() / "into");
  // A drive-like name is refused by its name, even when a folder of that name is there.
  fs::copy(target_ / folder, target_ / "C:drive", fs::copy_options::recursive);
  auto drive = read_backup_book(target_, "C:drive");
  ASSERT_FALSE(drive.ok());
  EXPECT_EQ(drive.error_text(), "Invalid manifest: That backup name is not valid.");
  for (const auto& c : refused) {
    auto r = restore_backup_copy(target_, c.folder, c.destination);
    ASSERT_FALSE(r.ok()) << c.folder;
    EXPECT_EQ(r.error_text().substr(0, c.text.size()), c.text);
  }
  EXPECT_EQ(fs::read_symlink(root() / "pointing nowhere"), root() / "nowhere");
  EXPECT_FALSE(fs::exists(root() / "nowhere"));
  // A target that cannot be looked up (under a file) is not "something there": the restore goes
  // on and fails where it would write, leaving the file alone.
  write_text(root() / "plain.txt", "kept");
  auto under_file = restore_backup_copy(target_, folder, root() / "plain.txt/inner/Night.bookproj");
  ASSERT_FALSE(under_file.ok());
  EXPECT_EQ(under_file.error_text().find("There is already something at "), std::string::npos)
      << under_file.error_text();
  EXPECT_EQ(read_text(root() / "plain.txt"), "kept");
  // Beside the backup folder is outside the dated backup.
  EXPECT_TRUE(restore_backup_copy(target_, folder, target_.parent_path() / "Beside.bookproj").ok());
}

// A backup killed at every step of its copy and its pruning: every listed backup is whole, and
// the ten newest are always there.
TEST_F(BackupStore, KilledAtEveryStepTheFolderIsNeverHalfPruned) {
  for (int i = 1; i <= 10; ++i) ASSERT_TRUE(run_backup(project_, target_, "Night", now(i)).ok());
  const fs::path saved = root() / "saved";
  fs::copy(target_, saved, fs::copy_options::recursive);
  auto backup = [&] { return run_backup(project_, target_, "Night", now(30)).ok(); };
  const int steps = testing::count_steps([&] { backup(); });
  ASSERT_GE(steps, 4);
  RecordProperty("steps", steps);
  const auto project_files = folder_names(project_);
  for (int k = 1; k <= steps; ++k) {
    SCOPED_TRACE("killed at step " + std::to_string(k));
    fs::remove_all(target_);
    fs::copy(saved, target_, fs::copy_options::recursive);
    EXPECT_TRUE(testing::run_killed_at(k, nullptr, backup).killed);
    auto list = list_backups(target_, "Night");
    EXPECT_GE(list.size(), 10u);
    for (const auto& entry : list) {
      EXPECT_EQ(folder_names(target_ / entry.folder), project_files) << entry.folder;
    }
    // The next backup finishes the pruning; a copy the killed one left stays, unlisted.
    ASSERT_TRUE(run_backup(project_, target_, "Night", now(31)).ok());
    EXPECT_EQ(list_backups(target_, "Night").size(), 10u);
    for (const auto& name : folder_names(target_)) EXPECT_EQ(name.find(".pruning"), std::string::npos);
  }
}

// A copy in progress that a killed backup or restore leaves stays where it is: no later backup or
// restore removes it, lists it or copies it.
TEST_F(BackupStore, CopiesLeftByAKilledBackupOrRestoreStay) {
  auto partials = [](const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& name : folder_names(folder))
      if (name.size() > 8 && name.substr(name.size() - 8) == ".partial") names.push_back(name);
    return names;
  };
  EXPECT_TRUE(testing::run_killed_at(1, "backup:copied", [&] {
                return run_backup(project_, target_, "Night", now(1)).ok();
              }).killed);
  const auto left = partials(target_);
  ASSERT_EQ(left.size(), 1u);
  ASSERT_TRUE(run_backup(project_, target_, "Night", now(2)).ok());
  EXPECT_EQ(partials(target_), left);
  EXPECT_EQ(read_text(target_ / left[0] / "book.json"), read_text(project_ / "book.json"));
  ASSERT_EQ(list_backups(target_, "Night").size(), 1u);

  const std::string folder = list_backups(target_, "Night")[0].folder;
  const fs::path shelf = root() / "restored";
  EXPECT_TRUE(testing::run_killed_at(1, "backup:copied", [&] {
                return restore_backup_copy(target_, folder, shelf / "First.bookproj").ok();
              }).killed);
  ASSERT_EQ(partials(shelf).size(), 1u);
  ASSERT_TRUE(restore_backup_copy(target_, folder, shelf / "Second.bookproj").ok());
  EXPECT_EQ(partials(shelf).size(), 1u);
  EXPECT_TRUE(fs::exists(shelf / "Second.bookproj"));
  EXPECT_EQ(read_text(shelf / "Second.bookproj" / "book.json"), read_text(project_ / "book.json"));
}

// Whatever is not a plain folder is copied as a file: a link gives its file's content; a link
// that leads to no file stops the backup, which then leaves nothing behind.
// A backup keeps each file's permission bits and modification time, as a platform copy does.
TEST_F(BackupStore, ACopyKeepsEachFilesModeAndModificationTime) {
  fs::create_directories(project_ / "tools");
  write_text(project_ / "tools" / "read-only.txt", "fixed");
  write_text(project_ / "tools" / "run.sh", "#!/bin/sh\n");
  fs::permissions(project_ / "tools" / "read-only.txt",
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::permissions(project_ / "tools" / "run.sh", fs::perms(0755));
  const auto long_ago = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);
  fs::last_write_time(project_ / "tools" / "run.sh", long_ago);
  auto made = run_backup(project_, target_, "Night", now(1));
  ASSERT_TRUE(made.ok()) << made.error_text();
  const fs::path copy = target_ / (*made)[0].folder / "tools";
  EXPECT_EQ(fs::status(copy / "read-only.txt").permissions(), fs::perms(0444));
  EXPECT_EQ(fs::status(copy / "run.sh").permissions(), fs::perms(0755));
  EXPECT_EQ(fs::last_write_time(copy / "run.sh"), long_ago);
}

TEST_F(BackupStore, LinksAreCopiedAsTheFilesTheyLeadTo) {
  write_text(root() / "outside.txt", "kept outside");
  fs::create_directories(project_ / "notes");
  fs::create_symlink(root() / "outside.txt", project_ / "notes" / "linked.txt");
  auto made = run_backup(project_, target_, "Night", now(1));
  ASSERT_TRUE(made.ok()) << made.error_text();
  const fs::path copy = target_ / (*made)[0].folder / "notes" / "linked.txt";
  EXPECT_FALSE(fs::is_symlink(copy));
  EXPECT_EQ(read_text(copy), "kept outside");

  fs::create_symlink(root() / "nowhere.txt", project_ / "notes" / "dangling.txt");
  const auto before = folder_names(target_);
  auto failed = run_backup(project_, target_, "Night", now(2));
  ASSERT_FALSE(failed.ok());
  EXPECT_NE(failed.error_text().find("dangling.txt"), std::string::npos) << failed.error_text();
  EXPECT_EQ(folder_names(target_), before);
}

}  // namespace
}  // namespace sorvel::persistence
