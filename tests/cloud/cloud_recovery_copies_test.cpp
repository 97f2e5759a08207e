// The recovery folder of a book after repeated cloud updates: every earlier version stays there
// with its record, as do the staging containers and the set-aside folders; the book keeps its own
// snapshots and desk state.
#include <gtest/gtest.h>

#include "src/persistence/cloud/archive/cloud_archive.hpp"
#include "src/persistence/cloud/archive/cloud_fingerprint.hpp"
#include "src/persistence/cloud/update/cloud_swap.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/recovery/recovery_gates.hpp"
#include "src/persistence/snapshots/book_snapshots.hpp"
#include "src/persistence/snapshots/snapshot_folder.hpp"
#include "tests/cloud/cloud_book_fixture.hpp"

namespace sorvel::persistence::testing {
namespace {

namespace fs = std::filesystem;
namespace ca = sorvel::persistence::cloud_archive;
namespace cu = sorvel::persistence::cloud_update;

class CloudRecoveryCopies : public CloudBookTest {};

// Runs five updates in a row on one book, then checks the copies and counts what has gathered in
// the recovery folder.
TEST_F(CloudRecoveryCopies, EveryEarlierVersionStaysAfterEachUpdate) {
  const fs::path recovery = book_.parent_path() / ".sorvel-cloud-backups";
  std::vector<fs::path> copies;
  for (int i = 0; i < 5; ++i) {
    // The incoming version is a copy of the current book with one note changed, so it keeps the
    // same project identifier and differs in content.
    const fs::path other = root() / ("version-" + std::to_string(i)) / book_.filename();
    fs::create_directories(other.parent_path());
    fs::copy(book_, other, fs::copy_options::recursive);
    write_text(other / "notes" / "ideas.txt", "Version " + std::to_string(i) + "\n");
    const fs::path zip = root() / ("version-" + std::to_string(i) + ".zip");
    ASSERT_TRUE(ca::write_cloud_archive(other, zip).ok());
    // Taken anew in each round, because the update before it changed the book and an earlier
    // fingerprint would no longer describe it.
    auto fingerprint = ca::local_book_fingerprint(book_);
    ASSERT_TRUE(fingerprint.ok());
    // By the fourth round the earlier updates have created the book's folder under the recovery
    // root, so the iterator has an entry to return.
    if (i == 3)  // set-aside folders of earlier interrupted swaps
      for (int k = 0; k < 5; ++k) {
        fs::path folder = *fs::directory_iterator(recovery);
        fs::create_directories(
            folder / ("interrupted-0000000" + std::to_string(k) + "-0000-4000-8000-000000000000.bookproj"));
      }
    auto replaced = cu::replace_local_book(book_, zip, false, project_id(), *fingerprint, "pre-cloud-update");
    ASSERT_TRUE(replaced.ok()) << replaced.error();
    EXPECT_EQ(read_text(book_ / "notes" / "ideas.txt"), "Version " + std::to_string(i) + "\n");
    // The returned path is kept so that the copies can be checked after the last update, when a
    // later round could have disturbed an earlier one.
    copies.push_back(replaced->backup_path);
  }
  // Each copy still holds the version it replaced: the original book first, then versions 0 to 3.
  for (size_t i = 0; i < copies.size(); ++i) {
    // The copy from round i holds what the book was before that round: the original text for 0,
    // and "Version 1" for round 2.
    const std::string expected = i == 0 ? "A dragon, perhaps.\n" : "Version " + std::to_string(i - 1) + "\n";
    EXPECT_EQ(read_text(copies[i] / "notes" / "ideas.txt"), expected) << i;
    // The record lies beside the copy under the same name with .json. The path is copied first
    // because replace_extension changes the object it is called on.
    EXPECT_TRUE(fs::is_regular_file(fs::path(copies[i]).replace_extension(".json"))) << i;
  }
  const fs::path folder = *fs::directory_iterator(recovery);
  int bookproj = 0, records = 0, staging = 0, interrupted = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    // The prefixes are tested before the extensions, since the set-aside folders also end in
    // .bookproj and would otherwise be counted as copies.
    if (name.rfind("staging-", 0) == 0)
      ++staging;
    else if (name.rfind("interrupted-", 0) == 0)
      ++interrupted;
    else if (entry.path().extension() == ".bookproj")
      ++bookproj;
    else if (entry.path().extension() == ".json")
      ++records;
  }
  EXPECT_EQ(bookproj, 5);
  EXPECT_EQ(records, 5);
  EXPECT_EQ(interrupted, 5);
  // One staging container per update remains, even though the updates succeeded.
  EXPECT_EQ(staging, 5);
}

TEST_F(CloudRecoveryCopies, TheBooksOwnSnapshotsStayBesideTheIncomingOnes) {
  using namespace std::chrono;
  // The start lies 30 minutes back so that the later snapshots, at 10 and 20 minutes after it, are
  // still in the past. The clock value is cut to milliseconds to fit the snapshot time type.
  const SnapshotTime t0 = time_point_cast<milliseconds>(system_clock::now()) - minutes(30);
  auto local_dir = book_snapshots_dir(book_);
  ASSERT_TRUE(local_dir.ok());
  // Written before the folder is copied, so both sides hold this snapshot and the merged list must
  // show it once.
  auto shared = write_snapshot(*local_dir, "{\"shared\":1}", 1, "Shared", t0);
  ASSERT_TRUE(shared.ok()) << shared.error();

  const fs::path other = root() / "cloud" / book_.filename();
  fs::create_directories(other.parent_path());
  // From here the two books part: the next snapshot goes only to the copy, and the one after it
  // only to the local book.
  fs::copy(book_, other, fs::copy_options::recursive);
  auto other_dir = book_snapshots_dir(other);
  ASSERT_TRUE(other_dir.ok());
  auto incoming = write_snapshot(*other_dir, "{\"incoming\":1}", 1, "Cloud", t0 + minutes(10));
  ASSERT_TRUE(incoming.ok()) << incoming.error();
  auto local = write_snapshot(*local_dir, "{\"local\":1}", 1, "Local", t0 + minutes(20));
  ASSERT_TRUE(local.ok()) << local.error();
  // The bytes are kept for comparison, because a listed file name alone would not show that the
  // content survived the update.
  const std::string local_bytes = read_text(*local_dir / local->file);

  const fs::path zip = root() / "cloud.zip";
  ASSERT_TRUE(ca::write_cloud_archive(other, zip).ok());
  // Taken after the local snapshots are written, so it describes the book as it stands when the
  // replacement starts.
  auto fingerprint = ca::local_book_fingerprint(book_);
  ASSERT_TRUE(fingerprint.ok());
  auto replaced = cu::replace_local_book(book_, zip, false, project_id(), *fingerprint, "pre-cloud-update");
  ASSERT_TRUE(replaced.ok()) << replaced.error();

  std::vector<std::string> files;
  for (const auto& meta : read_snapshot_index(book_ / "snapshots")) files.push_back(meta.file);
  // The index lists the newest first: local at 20 minutes, incoming at 10, shared at 0.
  EXPECT_EQ(files, (std::vector<std::string>{local->file, incoming->file, shared->file}));
  EXPECT_EQ(read_text(book_ / "snapshots" / local->file), local_bytes);
  // The copy of the replaced book is left exactly as it was.
  std::vector<std::string> kept;
  for (const auto& meta : read_snapshot_index(replaced->backup_path / "snapshots")) kept.push_back(meta.file);
  // The incoming snapshot must not appear here, since the copy stands for the book before the
  // update.
  EXPECT_EQ(kept, (std::vector<std::string>{local->file, shared->file}));
}

TEST_F(CloudRecoveryCopies, ADeskStateThatCannotBeLookedAtStopsTheUpdate) {
  const fs::path zip = root() / "cloud.zip";
  // The archive is written before the hook is set, so the hook answers to the update's own reading
  // of it.
  ASSERT_TRUE(ca::write_cloud_archive(book_, zip).ok());
  auto fingerprint = ca::local_book_fingerprint(book_);
  ASSERT_TRUE(fingerprint.ok());
  // Read while the book is still a folder, as the hook below moves it away.
  const std::string id = project_id();
  const fs::path aside = root() / "aside.bookproj";
  {
    // Another program puts a file in the book's place while the incoming version is unpacked.
    OnFirstOpen during("cloud.zip", [&] {
      // The real book is moved aside, not deleted, so the end of the test can show that it was
      // left untouched.
      fs::rename(book_, aside);
      write_text(book_, "not a folder");
    });
    auto replaced = cu::replace_local_book(book_, zip, false, id, *fingerprint, "pre-cloud-update");
    ASSERT_FALSE(replaced.ok());
    // Looking for a path beneath a plain file fails with ENOTDIR. That differs from a missing desk
    // state, so the update stops instead of going on as if there were none.
    EXPECT_EQ(replaced.error(), os_error_text(ENOTDIR));
  }
  // The other program's file is still in place: the failed update neither replaced nor removed it.
  EXPECT_EQ(read_text(book_), "not a folder");
  EXPECT_EQ(read_text(aside / "notes" / "ideas.txt"), "A dragon, perhaps.\n");
}

// A journal left by an interrupted swap, read on reopen: within its size limit, in its object or
// positional form, with nothing but its own keys and a proper copy identifier.
TEST_F(CloudRecoveryCopies, AJournalIsReadOnlyWithinItsLimitAndInItsOwnForm) {
  auto location = cloud_recovery_location(book_);
  ASSERT_TRUE(location.ok()) << location.error();
  const fs::path journal = location->recovery_folder / "pending.json";
  // No update has run in this test, so the folder for the journal has to be created by hand.
  fs::create_directories(location->recovery_folder);
  const std::string copy_id = "6f1c2d3e-1111-4222-8333-444455556666";
  const std::string object = R"({"id":")" + copy_id + R"(","project_id":")" + project_id() + R"("})";
  const auto padded = [](std::string text, std::size_t size) {
    // The spaces go just before the closing brace, which keeps the JSON valid and makes the text
    // exactly the given size. The text must be shorter than that size, or the unsigned subtraction
    // would wrap.
    text.insert(text.size() - 1, std::string(size - text.size(), ' '));
    return text;
  };
  struct Case {
    std::string journal;
    std::string error;  // empty: read, and with the copy absent the journal is removed
  };
  // 4095 bytes are read and 4096 are refused, so the limit itself is already too long. The array
  // form puts the series_link flag first, then the copy and the project. The last two rows have an
  // unknown key and a copy identifier that is not a UUID.
  const std::vector<Case> cases = {
      {padded(object, 4095), ""},
      {padded(object, 4096), "Cannot safely read the Cloud recovery journal"},
      {R"([false,")" + copy_id + R"(",")" + project_id() + R"("])", ""},
      {R"({"series_link":true,"id":")" + copy_id + R"(","project_id":")" + project_id() + R"(","more":1})",
       "JSON error: "},
      {R"({"id":"copy-1","project_id":")" + project_id() + R"("})", "Invalid Cloud recovery identifier"},
  };
  for (const Case& c : cases) {
    // Each round writes the journal afresh, because a successful recovery removes it and a refused
    // one leaves it behind.
    write_text(journal, c.journal);
    auto recovered = cu::recover_cloud_update(book_);
    if (c.error.empty()) {
      EXPECT_TRUE(recovered.ok()) << c.journal << ": " << recovered.error();
      EXPECT_FALSE(fs::exists(journal)) << c.journal;
    } else {
      ASSERT_FALSE(recovered.ok()) << c.journal;
      // Only the start is compared, since the parser's message after "JSON error: " is not fixed
      // here.
      EXPECT_EQ(recovered.error().substr(0, c.error.size()), c.error) << recovered.error();
      // A refused journal stays on disk, so the interrupted update is not forgotten.
      EXPECT_TRUE(fs::exists(journal)) << c.journal;
    }
    // Whatever the journal says, the book in place keeps its content.
    EXPECT_EQ(read_text(book_ / "notes" / "ideas.txt"), "A dragon, perhaps.\n");
  }
}

// First a copy that belongs to another project, then neither book nor copy. In both cases recovery
// fails, and the journal left behind keeps editing blocked.
TEST_F(CloudRecoveryCopies, AForeignCopyOrNoBookAtAllStopsTheRecoveryAndTheGateStaysShut) {
  auto location = cloud_recovery_location(book_);
  ASSERT_TRUE(location.ok()) << location.error();
  const fs::path journal = location->recovery_folder / "pending.json";
  const std::string copy_id = "6f1c2d3e-1111-4222-8333-444455556666";
  const fs::path copy = location->recovery_folder / (copy_id + ".bookproj");
  fs::create_directories(location->recovery_folder);
  fs::copy(book_, copy, fs::copy_options::recursive);
  std::string manifest = read_text(copy / "manifest.json");
  const std::string id = project_id();
  // Only the copy's manifest gets another project identifier. The journal below still names the
  // book's own, so the two disagree.
  manifest.replace(manifest.find(id), id.size(), "0f1c2d3e-1111-4222-8333-444455556666");
  write_text(copy / "manifest.json", manifest);
  write_text(journal, R"({"id":")" + copy_id + R"(","project_id":")" + id + R"("})");
  auto recovered = cu::recover_cloud_update(book_);
  ASSERT_FALSE(recovered.ok());
  EXPECT_EQ(recovered.error(), "Cloud backup identity changed");
  // The foreign copy is neither deleted nor moved into the book's place.
  EXPECT_TRUE(fs::exists(copy / "manifest.json"));
  EXPECT_EQ(read_text(book_ / "notes" / "ideas.txt"), "A dragon, perhaps.\n");

  // With the copy removed and the book renamed, recovery has nothing left to restore from or to
  // keep.
  fs::remove_all(copy);
  fs::rename(book_, root() / "elsewhere.bookproj");
  recovered = cu::recover_cloud_update(book_);
  ASSERT_FALSE(recovered.ok());
  EXPECT_EQ(recovered.error(), "The original book and its recovery backup could not be located");
  // The gate looks at the book's path although no book is there now. The journal still waits in
  // the recovery folder, so editing is refused until a recovery succeeds.
  auto gate = ensure_no_cloud_update_pending(book_);
  ASSERT_FALSE(gate.ok());
  EXPECT_EQ(gate.error(), "Reopen this book to recover its interrupted Cloud update before editing");
}

}  // namespace
}  // namespace sorvel::persistence::testing
