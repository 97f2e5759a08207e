// The backup and archive commands as the front end calls them: the texts they answer, the
// shelf's capped counts, a backup restored as a named copy, and an archive never written over.
#include <gtest/gtest.h>

#include "tests/world/store/world_command_fixture.hpp"

namespace sorvel::commands::testing {
namespace {

class BackupCommands : public WorldCommandTest {
 protected:
  fs::path project_, target_;
  void SetUp() override {
    WorldCommandTest::SetUp();
    project_ = book("Tide", "  The Tide  ");
    target_ = root() / "backups";
    fs::create_directories(target_);
  }
  std::string run_args(const std::string& now) {
    return R"({"projectPath":)" + quoted(project_.string()) + R"(,"target":)" + quoted(target_.string()) +
           R"(,"now":)" + quoted(now) + "}";
  }
};

TEST_F(BackupCommands, RunListStatusAndTheShelf) {
  EXPECT_EQ(error(call("backup_run_project", run_args("2025-03-04"))),
            "Invalid manifest: The backup date is invalid.");
  const std::string missing = (root() / "gone").string();
  EXPECT_EQ(error(call("backup_run_project", R"({"projectPath":"/nowhere","target":)" + quoted(missing) +
                                                 R"(,"now":"2025-03-04T10:00:00Z"})")),
            "Project not found: The backup folder is not there: " + missing);
  // With the backup folder there, a missing project is named as the shelf's read names it.
  EXPECT_EQ(
      error(call("backup_run_project", R"({"projectPath":"/nowhere/Gone.bookproj","target":)" +
                                           quoted(target_.string()) + R"(,"now":"2025-03-04T10:00:00Z"})")),
      "Project not found: /nowhere/Gone.bookproj");
  // The answers' own text: keys in the order of their records.
  auto status =
      call("backup_status", R"({"target":)" + quoted(missing) + R"(,"bookName":"The Tide","now":"N"})");
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, R"({"unreachableSince":"N","keepPerBook":10,"count":0})");

  for (int i = 0; i < 12; ++i) {
    char now[32];
    std::snprintf(now, sizeof now, "2025-03-04T10:%02d:00Z", i);
    auto made = ok(call("backup_run_project", run_args(now)));
    EXPECT_EQ(made["bookName"].as_string(), "The Tide");  // the title, trimmed
  }
  // Two dated folders made by hand (as after deletions that failed): listed and counted, and never
  // pruned, since the store did not make them.
  for (const char* extra : {"the-tide-2020-01-01T00-00-00Z", "the-tide-2020-01-02T00-00-00Z"}) {
    fs::create_directories(target_ / extra);
    write_text(target_ / extra / "manifest.json", read_text(project_ / "manifest.json"));
  }
  auto status12 = ok(call(
      "backup_status", R"({"target":)" + quoted(target_.string()) + R"(,"bookName":"The Tide","now":"N"})"));
  EXPECT_EQ(status12["count"].as_uint(), 12u);
  EXPECT_EQ(status12["lastBackupAt"].as_string(), "2025-03-04T10:11:00+00:00");
  auto shelf = call("backup_shelf_statuses", R"({"target":)" + quoted(target_.string()) +
                                                 R"(,"names":["the tide","Other"],"now":"N"})");
  ASSERT_TRUE(shelf);
  EXPECT_EQ(*shelf, R"({"books":[{"lastBackupAt":"2025-03-04T10:11:00+00:00","count":10},{"count":0}]})");
  auto unreachable =
      call("backup_shelf_statuses", R"({"target":)" + quoted(missing) + R"(,"names":[],"now":"N"})");
  ASSERT_TRUE(unreachable);
  EXPECT_EQ(*unreachable, R"({"unreachableSince":"N","books":[]})");
}

// Thirteen backups into a folder that also holds the author's own dated folders once deleted the
// one with a copy of the manifest, and the author's file in it. Pruning takes only what the store
// made: its own backups, recorded as it makes them, and those an earlier version marked as made
// for that very folder (a copy of one under another name is the author's).
TEST_F(BackupCommands, PruningNeverDeletesAFolderTheStoreDidNotMake) {
  const fs::path look_alike = target_ / "book-2025-01-02T10-00-00Z";
  fs::create_directories(look_alike);
  write_text(look_alike / "manifest.json", read_text(project_ / "manifest.json"));
  write_text(look_alike / "chapter-notes.txt", "the author's own notes");
  const fs::path no_manifest = target_ / "book-2025-01-01T10-00-00Z";
  fs::create_directories(no_manifest);
  write_text(no_manifest / "mine.txt", "kept");
  const std::string marker = R"({"book": "Book", "takenAt": "2024-12-01T10:00:00+00:00"})";
  const fs::path earlier = target_ / "book-2024-12-01T10-00-00Z";
  const fs::path copied = target_ / "book-2024-12-02T10-00-00Z";
  for (const fs::path& folder : {earlier, copied}) {
    fs::create_directories(folder);
    write_text(folder / "manifest.json", read_text(project_ / "manifest.json"));
    write_text(folder / ".sorvel-backup.json", marker);
  }

  for (int i = 0; i < 13; ++i) {
    char now[32];
    std::snprintf(now, sizeof now, "2025-03-04T10:%02d:00Z", i);
    ok(call("backup_run", R"({"projectPath":)" + quoted(project_.string()) + R"(,"target":)" +
                              quoted(target_.string()) + R"(,"bookName":"Book","now":)" + quoted(now) + "}"));
  }
  EXPECT_EQ(read_text(look_alike / "chapter-notes.txt"), "the author's own notes");
  EXPECT_EQ(read_text(no_manifest / "mine.txt"), "kept");
  EXPECT_TRUE(fs::exists(copied / "manifest.json"));
  EXPECT_FALSE(fs::exists(earlier));
  auto listed =
      ok(call("backup_list", R"({"target":)" + quoted(target_.string()) + R"(,"bookName":"Book"})"));
  std::vector<std::string> names;
  for (const auto& entry : listed.as_array()) names.push_back(entry["folder"].as_string());
  ASSERT_EQ(names.size(), 12u);  // ten of the store's, the look-alike and the copy of the old one
  EXPECT_EQ(names.front(), "book-2025-03-04T10-12-00Z");
  EXPECT_EQ(names[9], "book-2025-03-04T10-03-00Z");
  EXPECT_EQ(names[10], look_alike.filename());
  EXPECT_EQ(names[11], copied.filename());
}

// A look-alike dated newer than the store's backups (or among them) once took one of the ten
// places, so only nine of the store's own were kept. The store keeps ten of its own; what it did
// not make stays and takes no place.
TEST_F(BackupCommands, LookAlikesTakeNoPlaceAmongTheTenBackupsKept) {
  const struct {
    const char* where;
    const char* folder;
  } cases[] = {
      {"newer than every backup", "book-2030-01-01T10-00-00Z"},
      {"among the backups", "book-2025-03-04T10-05-30Z"},
  };
  for (const auto& c : cases) {
    fs::remove_all(target_);
    fs::create_directories(target_);
    const fs::path look_alike = target_ / c.folder;
    fs::create_directories(look_alike);
    write_text(look_alike / "manifest.json", read_text(project_ / "manifest.json"));
    write_text(look_alike / "chapter-notes.txt", "the author's own notes");
    for (int i = 0; i < 13; ++i) {
      char now[32];
      std::snprintf(now, sizeof now, "2025-03-04T10:%02d:00Z", i);
      ok(call("backup_run", R"({"projectPath":)" + quoted(project_.string()) + R"(,"target":)" +
                                quoted(target_.string()) + R"(,"bookName":"Book","now":)" + quoted(now) +
                                "}"));
    }
    EXPECT_EQ(read_text(look_alike / "chapter-notes.txt"), "the author's own notes") << c.where;
    std::vector<std::string> own;
    for (int i = 12; i >= 0; --i) {
      char name[40];
      std::snprintf(name, sizeof name, "book-2025-03-04T10-%02d-00Z", i);
      if (fs::exists(target_ / name)) own.push_back(name);
    }
    ASSERT_EQ(own.size(), 10u) << c.where;
    EXPECT_EQ(own.front(), "book-2025-03-04T10-12-00Z") << c.where;
    EXPECT_EQ(own.back(), "book-2025-03-04T10-03-00Z") << c.where;
  }
}

TEST_F(BackupCommands, ABackupComesBackAsANamedCopyAndReadsAsABook) {
  auto made = ok(call("backup_run_project", run_args("2025-03-04T10:00:00Z")));
  const std::string folder = made["entries"][0]["folder"].as_string();
  const std::string common = R"({"target":)" + quoted(target_.string()) + R"(,"folder":)" + quoted(folder);
  auto book = ok(call("backup_read_book", common + "}"));
  EXPECT_EQ(book["metadata"]["title"].as_string(), "  The Tide  ");
  EXPECT_EQ(
      error(call("backup_read_book", R"({"target":)" + quoted(target_.string()) + R"(,"folder":".."})")),
      "Invalid manifest: That backup name is not valid.");
  const fs::path copy = root() / "restored/Tide copy.bookproj";
  auto restored = ok(call("backup_restore_copy", common + R"(,"destination":)" + quoted(copy.string()) +
                                                     R"(,"name":"  Tide, again "})"));
  EXPECT_EQ(restored["path"].as_string(), copy.string());
  EXPECT_EQ(restored["manifest"]["name"].as_string(), "Tide, again");
  EXPECT_NE(read_text(copy / "manifest.json").find("\"name\": \"Tide, again\""), std::string::npos);
  auto again = error(
      call("backup_restore_copy", common + R"(,"destination":)" + quoted(copy.string()) + R"(,"name":""})"));
  EXPECT_EQ(again.rfind("Invalid manifest: There is already something at ", 0), 0u) << again;
}

// A restored copy keeps the book's title, and once kept its project id too: its backups joined
// the original's ten, so backing up the copy pruned the original's, and its shelf card showed the
// original's last backup as its own.
TEST_F(BackupCommands, BackingUpARestoredCopyNeverPrunesTheOriginalsBackups) {
  std::vector<std::string> originals;
  for (int i = 0; i < 3; ++i) {
    auto made = ok(call("backup_run_project", run_args("2025-03-04T09:0" + std::to_string(i) + ":00Z")));
    originals.push_back(made["entries"][0]["folder"].as_string());
  }
  const fs::path copy = root() / "Tide copy.bookproj";
  const std::string first = originals.front();
  ok(call("backup_restore_copy", R"({"target":)" + quoted(target_.string()) + R"(,"folder":)" +
                                     quoted(first) + R"(,"destination":)" + quoted(copy.string()) +
                                     R"(,"name":"Tide, restored"})"));
  EXPECT_NE(read_text(copy / "manifest.json"), read_text(project_ / "manifest.json"));
  const fs::path original = project_;
  project_ = copy;
  for (int i = 0; i < 12; ++i) {
    char now[32];
    std::snprintf(now, sizeof now, "2025-03-04T10:%02d:00Z", i);
    ok(call("backup_run_project", run_args(now)));
  }
  for (const std::string& folder : originals) EXPECT_TRUE(fs::exists(target_ / folder)) << folder;

  const std::string listing = R"({"target":)" + quoted(target_.string()) + R"(,"bookName":"The Tide")";
  auto own = ok(call("backup_list", listing + R"(,"projectPath":)" + quoted(original.string()) + "}"));
  ASSERT_EQ(own.as_array().size(), 3u);
  EXPECT_EQ(own[0]["folder"].as_string(), originals.back());
  EXPECT_EQ(
      ok(call("backup_list", listing + R"(,"projectPath":)" + quoted(copy.string()) + "}")).as_array().size(),
      10u);
  auto status =
      ok(call("backup_status", listing + R"(,"now":"N","projectPath":)" + quoted(original.string()) + "}"));
  EXPECT_EQ(status["count"].as_uint(), 3u);
  auto shelf =
      call("backup_shelf_statuses",
           R"({"target":)" + quoted(target_.string()) + R"(,"names":["The Tide","The Tide"],"paths":[)" +
               quoted(original.string()) + "," + quoted(copy.string()) + R"(],"now":"N"})");
  ASSERT_TRUE(shelf);
  EXPECT_EQ(*shelf, R"({"books":[{"lastBackupAt":"2025-03-04T09:02:00+00:00","count":3},)"
                    R"({"lastBackupAt":"2025-03-04T10:11:00+00:00","count":10}]})");
}

TEST_F(BackupCommands, ArchivesOfOneBookNeverReplaceEachOther) {
  const std::string args = R"({"projectPath":)" + quoted(project_.string()) + R"(,"outputDir":)" +
                           quoted((root() / "out/deep").string()) + "}";
  auto first = ok(call("archive_write", args));
  auto second = ok(call("archive_write", args));
  EXPECT_EQ(first["path"].as_string(), (root() / "out/deep/Tide.sorvel-archive.zip").string());
  EXPECT_EQ(second["path"].as_string(), (root() / "out/deep/Tide-2.sorvel-archive.zip").string());
  EXPECT_GT(first["bytes"].as_uint(), 0u);
  EXPECT_EQ(error(call("archive_write", R"({"projectPath":"/nowhere","outputDir":"/tmp"})")).empty(), false);
}

}  // namespace
}  // namespace sorvel::commands::testing
