// Book and World snapshots through the commands, as the front end calls them: taking, listing,
// reading, restoring, and the refusals that keep the current book or World whole.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>

#include "src/persistence/cloud/update/cloud_recovery_versions.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/projects/project_store.hpp"
#include "src/persistence/snapshots/book_snapshot_restore.hpp"
#include "src/persistence/snapshots/book_snapshots.hpp"
#include "src/persistence/snapshots/snapshot_folder.hpp"
#include "src/persistence/snapshots/snapshot_merge.hpp"
#include "src/persistence/snapshots/world_snapshots.hpp"
#include "tests/world/store/world_command_fixture.hpp"

namespace sorvel::commands::testing {
namespace {

namespace p = sorvel::persistence;

std::string paragraph(const std::string& text) {
  return R"({"kind":"paragraph","id":"p1","runs":[{"text":")" + text + R"("}]})";
}

class SnapshotCommands : public WorldCommandTest {
 protected:
  fs::path project_;
  std::string args_;
  void SetUp() override {
    WorldCommandTest::SetUp();
    project_ = make_project("Tide", persistence::testing::book_text(paragraph("The old words.")));
    args_ = R"("projectPath":)" + quoted(project_.string());
  }
  std::string with(const std::string& more = "") {
    return "{" + args_ + (more.empty() ? "" : "," + more) + "}";
  }
  // The book file changed as a save would change it.
  void save_words(const std::string& words) {
    write_text(project_ / "book.json", persistence::testing::book_text(paragraph(words)));
  }
  std::string book_file() { return read_text(project_ / "book.json"); }
};

TEST_F(SnapshotCommands, ASnapshotIsTakenOnceListedReadAndRestoredByteForByte) {
  const std::string old_bytes = book_file();
  auto first = ok(call("snapshot_project", with(R"("reason":"Before: Big edit!!")")));
  auto again = ok(call("snapshot_project", with(R"("reason":"again")")));
  EXPECT_EQ(first, again);  // nothing changed in between: the newest snapshot is answered
  EXPECT_EQ(first["reason"].as_string(), "Before: Big edit!!");
  EXPECT_NE(first["file"].as_string().find("-before-big-edit.json.gz"), std::string::npos);
  EXPECT_EQ(first["wordCount"].as_uint(), 3);

  save_words("Brand new words here.");
  auto read = ok(call("read_snapshot", with(R"("file":)" + quoted(first["file"].as_string()))));
  EXPECT_EQ(json::write_compact(read["sections"][0]["nodes"][0]["runs"][0]["text"]), R"("The old words.")");

  auto restored = ok(call("restore_snapshot", with(R"("file":)" + quoted(first["file"].as_string()))));
  EXPECT_EQ(restored["id"].as_string(), "book-1");
  EXPECT_EQ(book_file(), old_bytes);  // the snapshot's own bytes, not a rewrite of them
  auto list = ok(call("list_snapshots", with()));
  ASSERT_EQ(list.as_array().size(), 2u);
  EXPECT_EQ(list[0]["reason"].as_string(), "pre-restore");
  EXPECT_EQ(list[0]["wordCount"].as_uint(), 4);
  auto kept = ok(call("read_snapshot", with(R"("file":)" + quoted(list[0]["file"].as_string()))));
  EXPECT_EQ(json::write_compact(kept["sections"][0]["nodes"][0]["runs"][0]["text"]),
            R"("Brand new words here.")");
}

TEST_F(SnapshotCommands, RefusalsNameTheProblemAndWriteNothing) {
  const std::string bytes = book_file();
  const fs::path missing = root() / "nowhere.bookproj";
  const struct {
    std::string command, args, text;
  } cases[] = {
      {"read_snapshot", with(R"("file":"a/b.json.gz")"), "That snapshot name is not valid."},
      {"restore_snapshot", with(R"("file":"a\\b.json.gz")"), "That snapshot name is not valid."},
      {"restore_snapshot", with(R"("file":"b.json")"), "That snapshot name is not valid."},
      {"restore_snapshot", with(R"("file":"2025-01-01T00-00-00.000Z-x.json.gz")"),
       "That snapshot could not be found. It may have been removed."},
      {"restore_snapshot", with(R"("file":"cloud-recovery:copy-1")"),
       "Restore this complete recovery version through Time Machine."},
      {"restore_snapshot", R"({"projectPath":)" + quoted(missing.string()) + R"(,"file":"x.json.gz"})",
       "The project folder is missing."},
      {"list_snapshots", R"({"projectPath":)" + quoted(missing.string()) + "}",
       "The project folder is missing."},
  };
  for (const auto& c : cases) EXPECT_EQ(error(call(c.command, c.args)), c.text) << c.command << " " << c.args;
  EXPECT_EQ(ok(call("list_snapshots", with())), json::Value(json::Array{}));
  EXPECT_FALSE(fs::exists(project_ / "snapshots"));  // listing never creates the folder

  fs::create_directories(project_ / "snapshots");
  write_text(project_ / "snapshots/2025-01-01T00-00-00.000Z-x.json.gz", "not gzip");
  EXPECT_EQ(
      error(call("restore_snapshot", with(R"("file":"2025-01-01T00-00-00.000Z-x.json.gz")"))),
      "This snapshot appears to be damaged and cannot be restored. Your current book has not been changed.");
  EXPECT_EQ(book_file(), bytes);
}

TEST_F(SnapshotCommands, ABookWithNewerMusicIsRefusedWithTheProjectStoresText) {
  const std::string refused =
      "Invalid manifest: This music block needs a newer Sorvel version. Your project has not been changed.";
  const std::string newer = persistence::testing::book_text(persistence::testing::playlist(2));
  EXPECT_EQ(error(call("snapshot_book", with(R"("reason":"r","book":)" + newer))), refused);
  write_text(project_ / "book.json", newer);
  EXPECT_EQ(error(call("snapshot_project", with(R"("reason":"r")"))), refused);
  EXPECT_FALSE(fs::exists(project_ / "snapshots"));
}

// Snapshots and cloud recovery copies are listed together in snapshot order: by time, whatever the
// offset a time is written with, and by the file name's time where the record has none.
TEST_F(SnapshotCommands, SnapshotsAndRecoveryCopiesAreListedByTheirTimes) {
  fs::create_directories(project_ / "snapshots");
  write_text(project_ / "snapshots/index.json",
             R"([{"file":"2025-01-03T00-00-00.000Z-a.json.gz","reason":"a","createdAt":"","wordCount":1},)"
             R"({"file":"b.json.gz","reason":"b","createdAt":"2025-01-01T23:00:00-05:00","wordCount":1}])");
  p::set_cloud_recovery_versions({[](const fs::path&) -> Result<std::vector<model::SnapshotMeta>> {
                                    return std::vector<model::SnapshotMeta>{
                                        {"cloud-recovery:c", "c", "2025-01-02T01:00:00+00:00", 1, ""}};
                                  },
                                  nullptr});
  auto listed = p::list_book_snapshots(project_);
  p::cloud_update::install_recovery_versions();
  ASSERT_TRUE(listed);
  std::vector<std::string> files;
  for (const auto& m : *listed) files.push_back(m.file);
  EXPECT_EQ(files, (std::vector<std::string>{"2025-01-03T00-00-00.000Z-a.json.gz", "b.json.gz",
                                             "cloud-recovery:c"}));
}

TEST_F(SnapshotCommands, ADamagedCurrentBookIsKeptRawBeforeTheRestore) {
  auto taken = ok(call("snapshot_project", with(R"("reason":"good")")));
  write_text(project_ / "book.json", "{ damaged");
  ASSERT_TRUE(call("restore_snapshot", with(R"("file":)" + quoted(taken["file"].as_string()))));
  std::vector<std::string> raw;
  for (const auto& name : persistence::testing::folder_names(project_ / "snapshots"))
    if (name.find("-unreadable-book") != std::string::npos) raw.push_back(name);
  ASSERT_EQ(raw.size(), 1u);
  EXPECT_EQ(read_text(project_ / "snapshots" / raw[0]), "{ damaged");
  // A second raw copy never replaces the first, even within the same millisecond.
  EXPECT_TRUE(p::keep_unreadable_book_copy(project_));
  EXPECT_TRUE(p::keep_unreadable_book_copy(project_));
  int copies = 0;
  for (const auto& name : persistence::testing::folder_names(project_ / "snapshots"))
    copies += name.find("-unreadable-book") != std::string::npos;
  EXPECT_EQ(copies, 3);
}

// A book file too large to open is kept whole (a sparse file just past the largest book read).
TEST_F(SnapshotCommands, ABookTooLargeToOpenIsKeptRawWhole) {
  const std::uintmax_t size = persistence::size_cap(persistence::FileKind::Book) + 1;
  std::filesystem::resize_file(project_ / "book.json", size);
  ASSERT_TRUE(p::keep_unreadable_book_copy(project_));
  std::uintmax_t kept = 0;
  for (const auto& name : persistence::testing::folder_names(project_ / "snapshots"))
    if (name.find("-unreadable-book") != std::string::npos)
      kept = std::filesystem::file_size(project_ / "snapshots" / name);
  EXPECT_EQ(kept, size);
  std::filesystem::remove_all(project_ / "snapshots");
}

// A snapshot the store wrote reads back whatever it inflates to: here a book padded past the
// largest book file read (JSON allows the white space), compressed to a few hundred kilobytes.
TEST_F(SnapshotCommands, ASnapshotLargerThanABookFileReadsBack) {
  const std::string bytes =
      book_file() + std::string(persistence::size_cap(persistence::FileKind::Book) + 1, ' ');
  auto taken = p::write_snapshot(project_ / "snapshots", bytes, 3, "padded", {});
  ASSERT_TRUE(taken) << taken.error();
  auto read = ok(call("read_snapshot", with(R"("file":)" + quoted(std::string(taken->file)))));
  EXPECT_EQ(json::write_compact(read["sections"][0]["nodes"][0]["runs"][0]["text"]), R"("The old words.")");
}

// When the current book cannot be kept first, the restore is refused and the book stays as it
// was (here every file write past a few kilobytes fails, as on a full disk).
TEST_F(SnapshotCommands, ARestoreWhoseSafetySnapshotFailsIsRefused) {
  auto taken = ok(call("snapshot_project", with(R"("reason":"small")")));
  std::string noise;
  std::uint32_t x = 12345;
  for (int i = 0; i < 60000; ++i) {
    x = x * 1103515245u + 12345u;
    noise.push_back(static_cast<char>('a' + (x >> 16) % 26));
  }
  save_words(noise);
  const std::string current = book_file();
  const std::string file = taken["file"].as_string();
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  pid_t child = ::fork();
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{16 * 1024, 16 * 1024};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    auto restored = p::restore_book_snapshot(project_, file);
    const std::string text = restored ? "restored" : restored.error();
    (void)!::write(pipe_ends[1], text.data(), text.size());
    ::_exit(0);
  }
  ::close(pipe_ends[1]);
  std::string answer(4096, '\0');
  answer.resize(std::max<ssize_t>(0, ::read(pipe_ends[0], answer.data(), answer.size())));
  ::close(pipe_ends[0]);
  ::waitpid(child, nullptr, 0);
  EXPECT_NE(
      answer.find("The book was not restored, because a safety copy of your current book could not be kept"),
      std::string::npos)
      << answer;
  EXPECT_NE(answer.find("Your current book has not been changed."), std::string::npos);
  EXPECT_EQ(book_file(), current);
}

// Only the World review and restore wait for an editing session to end; the book restore does
// not consult the session.
TEST_F(SnapshotCommands, OnlyTheWorldRestoreWaitsForTheEditingSessionToEnd) {
  const std::string old_bytes = book_file();
  auto taken = ok(call("snapshot_project", with(R"("reason":"r")")));
  ASSERT_TRUE(call("world_create_for_book", with(R"("name":"W")")));
  const std::string world = R"("worldFile":)" + quoted((project_ / "world.json").string());
  auto world_snapshot = ok(call("snapshot_world", "{" + world + R"(,"reason":"r"})"));
  const std::string name = R"("file":)" + quoted(world_snapshot["file"].as_string());
  auto review = ok(call("review_world_snapshot_restore", "{" + world + "," + name + "}"));
  save_words("Changed.");
  collab().role = app::CollabRole::Host{};
  const char* busy = "Finish the editing session before reviewing or replacing saved project data";
  EXPECT_EQ(error(call("review_world_snapshot_restore", "{" + world + "," + name + "}")), busy);
  EXPECT_EQ(error(call("restore_world_snapshot",
                       "{" + world + "," + name + R"(,"expected":)" + json::write_compact(review) + "}")),
            busy);
  EXPECT_TRUE(call("restore_snapshot", with(R"("file":)" + quoted(taken["file"].as_string()))));
  EXPECT_EQ(book_file(), old_bytes);
  collab().role = app::CollabRole::Idle{};
}

// Carrying snapshots into another copy of the book: a same-named file with the same bytes is there
// already, one with other bytes stays as it is and the incoming copy gets a name of its own.
TEST_F(SnapshotCommands, CarriedSnapshotsNeverReplaceTheTargetsFiles) {
  auto first = ok(call("snapshot_project", with(R"("reason":"one")")));
  save_words("Second words.");
  auto second = ok(call("snapshot_project", with(R"("reason":"two")")));
  const fs::path target = make_project("Copy", persistence::testing::book_text(paragraph("Copy words.")));
  fs::create_directories(target / "snapshots");
  const fs::path from = project_ / "snapshots", to = target / "snapshots";
  fs::copy_file(from / first["file"].as_string(), to / first["file"].as_string());
  write_text(to / second["file"].as_string(), "the target's own file");

  ASSERT_TRUE(p::copy_book_snapshots(project_, target));
  EXPECT_EQ(read_text(to / first["file"].as_string()), read_text(from / first["file"].as_string()));
  EXPECT_EQ(read_text(to / second["file"].as_string()), "the target's own file");
  // The target had no index: its own file is listed from its name, beside the two carried in.
  const auto list = p::read_snapshot_index(to);
  ASSERT_EQ(list.size(), 3u);
  const std::string stem = second["file"].as_string().substr(0, second["file"].as_string().size() - 8);
  std::vector<std::string> files;
  for (const auto& m : list) {
    files.push_back(m.file);
    if (m.file == first["file"].as_string() || m.file == second["file"].as_string()) continue;
    EXPECT_EQ(m.file.substr(0, stem.size() + 1), stem + "-");
    EXPECT_EQ(m.file.size(), stem.size() + 1 + 36 + 8);
    EXPECT_EQ(m.reason, "two");
    EXPECT_EQ(read_text(to / m.file), read_text(from / second["file"].as_string()));
  }
  EXPECT_EQ(std::count(files.begin(), files.end(), first["file"].as_string()), 1);
  EXPECT_EQ(std::count(files.begin(), files.end(), second["file"].as_string()), 1);

  // A listed snapshot that cannot be read stops the carry, and the target's list stays.
  fs::remove(from / first["file"].as_string());
  const std::string index = read_text(to / "index.json");
  EXPECT_FALSE(p::copy_book_snapshots(project_, target));
  EXPECT_EQ(read_text(to / "index.json"), index);
}

// A file whose name is not UTF-8 is listed under its name as text, and the index stays readable:
// the reasons and content hashes of the other snapshots survive the next write.
TEST_F(SnapshotCommands, AFileNameThatIsNotUtf8KeepsTheIndexReadable) {
  const fs::path folder = root() / "history";
  fs::create_directories(folder);
  write_text(folder / "a\xff.json.gz", "");
  auto first = p::write_snapshot(folder, "one", 1, "Keep this reason", p::SnapshotTime{});
  ASSERT_TRUE(first);
  auto second = p::write_snapshot(folder, "two", 1, "next", p::SnapshotTime{} + std::chrono::seconds(1));
  ASSERT_TRUE(second);
  const auto list = p::read_snapshot_index(folder);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[1].reason, "Keep this reason");
  EXPECT_EQ(list[1].content_hash, first->content_hash);
  EXPECT_EQ(list[2].file, "a\xEF\xBF\xBD.json.gz");
}

// An index larger than any stored-file cap (here by white space) still reads as written.
TEST_F(SnapshotCommands, ALargeIndexKeepsItsRecords) {
  const fs::path folder = root() / "large-index";
  fs::create_directories(folder);
  const std::string record =
      R"({"file":"2025-03-07T09-05-01.042Z-kept.json.gz","reason":"Kept reason",)"
      R"("createdAt":"2025-03-07T09:05:01.042+00:00","wordCount":7,"contentHash":"00000000000000ff"})";
  const std::size_t padding = persistence::size_cap(persistence::FileKind::Record) + 1;
  write_text(folder / "index.json", "[" + record + std::string(padding, ' ') + "]");
  const auto list = p::read_snapshot_index(folder);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].reason, "Kept reason");
  EXPECT_EQ(list[0].word_count, 7u);
  EXPECT_EQ(list[0].content_hash, "00000000000000ff");
}

// A snapshot folder whose entries cannot be examined (readable, not searchable): the snapshot
// fails with its own text instead of trying names for ever while the storage lock is held.
TEST_F(SnapshotCommands, AFolderWhoseEntriesCannotBeExaminedFailsTheSnapshot) {
  const fs::path folder = root() / "closed";
  fs::create_directories(folder);
  // Every folder above it is searchable by the user who tries, the folder itself only readable.
  for (fs::path up = root(); up != fs::temp_directory_path() && up != up.parent_path(); up = up.parent_path())
    fs::permissions(up, fs::perms::others_exec, fs::perm_options::add);
  fs::permissions(folder, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  pid_t child = ::fork();
  if (child == 0) {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(1);
    auto written = p::write_snapshot(folder, "bytes", 1, "r", p::SnapshotTime{});
    const std::string text = written ? "written" : written.error();
    (void)!::write(pipe_ends[1], text.data(), text.size());
    ::_exit(0);
  }
  ::close(pipe_ends[1]);
  std::string answer(4096, '\0');
  answer.resize(std::max<ssize_t>(0, ::read(pipe_ends[0], answer.data(), answer.size())));
  ::close(pipe_ends[0]);
  ::waitpid(child, nullptr, 0);
  fs::permissions(folder, fs::perms::owner_all);
  EXPECT_EQ(answer, "The snapshot could not be written to disk.");
}

// A snapshot the target still lists but whose file had gone comes back under that one record: two
// records of one file would be pruned as duplicates of one day, and the file deleted with one.
TEST_F(SnapshotCommands, ACarriedSnapshotTheTargetStillListsIsListedOnce) {
  auto taken = ok(call("snapshot_project", with(R"("reason":"one")")));
  const fs::path target = make_project("Copy", persistence::testing::book_text(paragraph("Copy words.")));
  fs::create_directories(target / "snapshots");
  ASSERT_TRUE(p::write_snapshot_index(target / "snapshots", p::read_snapshot_index(project_ / "snapshots")));
  ASSERT_TRUE(p::copy_book_snapshots(project_, target));
  const auto carried = p::read_snapshot_index(target / "snapshots");
  ASSERT_EQ(carried.size(), 1u);
  EXPECT_EQ(carried[0].file, taken["file"].as_string());
  EXPECT_EQ(read_text(target / "snapshots" / carried[0].file),
            read_text(project_ / "snapshots" / carried[0].file));
}

// The source's list is read as every list is: a damaged index there is rebuilt from the names.
TEST_F(SnapshotCommands, CarryingSnapshotsRebuildsADamagedSourceIndex) {
  auto taken = ok(call("snapshot_project", with(R"("reason":"one")")));
  write_text(project_ / "snapshots/index.json", "{ damaged");
  const fs::path target = make_project("Copy", persistence::testing::book_text(paragraph("Copy words.")));
  ASSERT_TRUE(p::copy_book_snapshots(project_, target));
  EXPECT_NE(read_text(project_ / "snapshots/index.json"), "{ damaged");
  ASSERT_EQ(p::read_snapshot_index(project_ / "snapshots").size(), 1u);
  const auto carried = p::read_snapshot_index(target / "snapshots");
  ASSERT_EQ(carried.size(), 1u);
  EXPECT_EQ(carried[0].file, taken["file"].as_string());
}

TEST_F(SnapshotCommands, AWorldGoesBackOnlyToTheSnapshotItsAuthorReviewed) {
  auto created = ok(call("world_create_for_book", with(R"("name":"Marches")")));
  const fs::path world_file = project_ / "world.json";
  const std::string world = R"("worldFile":)" + quoted(world_file.string());
  EXPECT_EQ(ok(call("list_world_snapshots", "{" + world + "}")), json::Value(json::Array{}));
  auto snap = ok(call("snapshot_world", "{" + world + R"(,"reason":"before"})"));
  EXPECT_EQ(snap["wordCount"].as_uint(), 0);
  const std::string old_bytes = read_text(world_file);

  json::Value changed = created;
  changed.as_object().insert_or_assign("description", json::Value("A long coast of salt and fog."));
  ASSERT_TRUE(call("world_save", "{" + world + R"(,"world":)" + json::write_compact(changed) + "}"));
  const std::string name = R"("file":)" + quoted(snap["file"].as_string());
  auto read = ok(call("read_world_snapshot", "{" + world + "," + name + "}"));
  EXPECT_EQ(read["name"].as_string(), "Marches");

  auto review = ok(call("review_world_snapshot_restore", "{" + world + "," + name + "}"));
  EXPECT_EQ(review["worldFile"].as_string(), fs::canonical(world_file).string());
  EXPECT_EQ(review["snapshotSha256"].as_string().size(), 64u);
  // The World saved again after the review: the apply refuses and writes nothing.
  changed.as_object().insert_or_assign("description", json::Value("Saved once more."));
  ASSERT_TRUE(call("world_save", "{" + world + R"(,"world":)" + json::write_compact(changed) + "}"));
  const std::string later = read_text(world_file);
  const std::size_t history = ok(call("list_world_snapshots", "{" + world + "}")).as_array().size();
  EXPECT_EQ(error(call("restore_world_snapshot",
                       "{" + world + "," + name + R"(,"expected":)" + json::write_compact(review) + "}")),
            "The World or its history changed after review. Review this snapshot again before restoring it.");
  EXPECT_EQ(read_text(world_file), later);
  EXPECT_EQ(ok(call("list_world_snapshots", "{" + world + "}")).as_array().size(), history);

  review = ok(call("review_world_snapshot_restore", "{" + world + "," + name + "}"));
  // The review comes back exactly as it was given: a key of its own is refused before any work.
  json::Value annotated = review;
  annotated.as_object().insert_or_assign("note", json::Value("seen"));
  EXPECT_EQ(
      error(call("restore_world_snapshot",
                 "{" + world + "," + name + R"(,"expected":)" + json::write_compact(annotated) + "}")),
      "invalid args `expected` for command `restore_world_snapshot`: unknown field `note`, expected one "
      "of `worldFile`, `file`, `worldSha256`, `snapshotSha256`");
  EXPECT_EQ(read_text(world_file), later);
  auto restored = ok(call("restore_world_snapshot",
                          "{" + world + "," + name + R"(,"expected":)" + json::write_compact(review) + "}"));
  EXPECT_EQ(restored["name"].as_string(), "Marches");
  EXPECT_EQ(read_text(world_file), old_bytes);
  auto list = ok(call("list_world_snapshots", "{" + world + "}"));
  EXPECT_EQ(list[0]["reason"].as_string(), "pre-restore");

  const struct {
    std::string file, text;
  } names[] = {
      {"a/b.json.gz", "That snapshot name is not valid."},
      {"../b.json.gz", "That snapshot name is not valid."},
      {"b.json", "That snapshot name is not valid."},
      {"2020-01-01T00-00-00.000Z-x.json.gz", "That snapshot could not be found. It may have been removed."},
      {".json.gz", "That snapshot could not be found. It may have been removed."},
      {std::string("a\0b.json.gz", 11), "That snapshot could not be found. It may have been removed."},
      {"dangling.json.gz", "That snapshot could not be found. It may have been removed."},
  };
  fs::create_symlink(project_ / "nowhere", project_ / "world-snapshots" / "dangling.json.gz");
  for (const auto& c : names)
    EXPECT_EQ(error(call("read_world_snapshot", "{" + world + R"(,"file":)" + quoted(c.file) + "}")), c.text);
  EXPECT_EQ(error(call("snapshot_world", R"({"worldFile":"/nowhere/world.json","reason":"r"})")),
            "That world file is missing.");
}

// A damaged current World still goes back to a snapshot, and no snapshot is added for it; its
// bytes, which may hold most of the author's World, are kept beside the snapshots, never listed.
TEST_F(SnapshotCommands, ADamagedWorldIsKeptAsItIsWhenASnapshotReplacesIt) {
  ok(call("world_create_for_book", with(R"("name":"Marches")")));
  const fs::path world_file = project_ / "world.json";
  const std::string world = R"("worldFile":)" + quoted(world_file.string());
  auto snap = ok(call("snapshot_world", "{" + world + R"(,"reason":"before"})"));
  const std::string good = read_text(world_file);
  const std::string damaged = good.substr(0, good.size() - 1) + ",";
  write_text(world_file, damaged);
  const std::string name = R"("file":)" + quoted(snap["file"].as_string());
  auto review = ok(call("review_world_snapshot_restore", "{" + world + "," + name + "}"));
  auto restored = ok(call("restore_world_snapshot",
                          "{" + world + "," + name + R"(,"expected":)" + json::write_compact(review) + "}"));
  EXPECT_EQ(restored["name"].as_string(), "Marches");
  EXPECT_EQ(read_text(world_file), good);
  EXPECT_EQ(ok(call("list_world_snapshots", "{" + world + "}")).as_array().size(), 1u);
  std::vector<std::string> kept;
  for (const auto& entry : fs::directory_iterator(project_ / "world-snapshots")) {
    const std::string file = entry.path().filename().string();
    if (file.size() > 22 && file.substr(file.size() - 22) == "-unreadable-world.json")
      kept.push_back(read_text(entry.path()));
  }
  EXPECT_EQ(kept, std::vector<std::string>{damaged});
}

// A World file, and a snapshot file, larger than the 64 MB read for a stored record are read whole,
// by the snapshot, its read and the restore's review: the World padded with white space, and a
// gzip stream whose header carries a long comment.
TEST_F(SnapshotCommands, LargeWorldFilesAndSnapshotsAreReadWhole) {
  ok(call("world_create_for_book", with(R"("name":"Marches")")));
  const fs::path world_file = project_ / "world.json";
  const std::string world = R"("worldFile":)" + quoted(world_file.string());
  const std::string saved = read_text(world_file);
  const std::size_t over = persistence::size_cap(persistence::FileKind::Record) + 1;

  std::string packed = p::gzip_bytes(saved).value();
  packed[3] = static_cast<char>(packed[3] | 0x10);  // FCOMMENT
  packed.insert(10, std::string(over, 'c') + '\0');
  fs::create_directories(project_ / "world-snapshots");
  write_text(project_ / "world-snapshots" / "2020-01-01T00-00-00.000Z-large.json.gz", packed);
  packed.clear();
  auto read =
      ok(call("read_world_snapshot", "{" + world + R"(,"file":"2020-01-01T00-00-00.000Z-large.json.gz"})"));
  EXPECT_EQ(json::write_compact(read["name"]), R"("Marches")");
  fs::remove_all(project_ / "world-snapshots");

  write_text(world_file, saved + std::string(over, ' '));
  auto taken = ok(call("snapshot_world", "{" + world + R"(,"reason":"large"})"));
  ASSERT_TRUE(taken.is_object());
  const std::string name = R"("file":)" + quoted(taken["file"].as_string());
  read = ok(call("read_world_snapshot", "{" + world + "," + name + "}"));
  EXPECT_EQ(json::write_compact(read["name"]), R"("Marches")");
  // Such a World is reviewed and put back like any other.
  auto review = ok(call("review_world_snapshot_restore", "{" + world + "," + name + "}"));
  ASSERT_TRUE(review.is_object());
  auto restored = ok(call("restore_world_snapshot",
                          "{" + world + "," + name + R"(,"expected":)" + json::write_compact(review) + "}"));
  EXPECT_EQ(json::write_compact(restored["name"]), R"("Marches")");
  fs::remove_all(project_ / "world-snapshots");
  fs::remove(world_file);
}

// A name that is not UTF-8 is refused before the folder is looked at, even when a file has it.
TEST_F(SnapshotCommands, AWorldSnapshotNameThatIsNotUtf8IsNotValid) {
  ok(call("world_create_for_book", with(R"("name":"Marches")")));
  const fs::path world_file = project_ / "world.json";
  auto taken = p::snapshot_saved_world(world_file, "kept");
  ASSERT_TRUE(taken) << taken.error();
  const std::string name = "\xff.json.gz";
  fs::copy_file(project_ / "world-snapshots" / taken->file, project_ / "world-snapshots" / name);
  auto read = p::read_world_snapshot_file(world_file, name);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error(), "That snapshot name is not valid.");
}

TEST(WorldWordCount, CountsRunsBetweenUnicodeWhiteSpace) {
  model::World world;
  model::WorldEntity entity;
  entity.summary = "two  words";
  entity.body = "three\u00a0words\u3000here";
  entity.fields = {{"ignored key words", "one"}};
  world.entities.push_back(entity);
  model::WorldEvent event;
  event.note = " a b ";
  world.events.push_back(event);
  EXPECT_EQ(p::world_word_count(world), 8u);
  EXPECT_EQ(p::world_word_count(model::World{}), 0u);
}

}  // namespace
}  // namespace sorvel::commands::testing
