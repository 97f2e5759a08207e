/*
 * Plants the markers of unfinished work in temporary folders and checks that the gates refuse with
 * the exact text a user would see. One gate is asked about a folder itself, the other about a path
 * to be written, which need not exist yet. A table runs both gates over the same markers; the
 * later tests cover where they differ, how a path is resolved and how unreadable markers are
 * answered. Some markers lie inside the folder, others beside it or under the home folder, so the
 * cases are kept apart in both places.
 */
#include "src/persistence/recovery/recovery_gates.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "src/persistence/files/reads/content_hash.hpp"
#include "tests/persistence/temp_folder.hpp"

namespace sorvel::persistence {
namespace {

namespace fs = std::filesystem;
using testing::write_text;

// Gives each book or World a parent folder that nothing else uses.
class RecoveryGates : public testing::TempFolderTest {
 protected:
  // The book folder every case looks at, under a parent of its own.
  fs::path make_book(const std::string& name) {
    // The cloud and companion markers lie beside the folder and are named by the hash of its name.
    // Many cases use "Book.bookproj", so in a shared parent one case's marker would refuse the
    // next; here they get parent-1, parent-2 and so on.
    fs::path parent = root() / ("parent-" + std::to_string(++count_));
    fs::create_directories(parent / name);
    return parent / name;
  }
  int count_ = 0;
};

// A well-formed record whose paths are not those of the test's folders. The gate answers "pending"
// all the same, so it does not need the named owners to exist. Two cases below alter its version
// or id by text replacement.
const std::string kRecoveryRecord =
    R"({"version":1,"id":"67e55044-10b1-426f-9247-bb680e5fe0c8","owners":{"bookRoot":"/b/Book.bookproj",)"
    R"("worldFile":"/w/World/world.json","bookFile":"book.json","bookId":"b1","worldId":"w1","seriesId":null}})";

struct MarkerCase {
  const char* name;
  const char* folder_name;
  // Receives the folder under test and the home folder, since some markers belong to the one and
  // some to the other.
  std::function<void(const fs::path& folder, const fs::path& home)> plant;
  const char* refusal;  // nullptr: the folder passes
};

// Both gates must give the same answer for every marker, the second for a file two levels below
// the folder.
TEST_F(RecoveryGates, EachMarkerRefusesItsFolderAndWritesBelowIt) {
  const MarkerCase cases[] = {
      {"no marker", "Book.bookproj", [](const fs::path&, const fs::path&) {}, nullptr},
      {"cloud update", "Book.bookproj",
       [](const fs::path& f, const fs::path&) {
         // The backup folder lies next to the book and is named by the hash of the book's folder
         // name, extension included.
         fs::path dir = f.parent_path() / ".sorvel-cloud-backups" / content_hash_hex("Book.bookproj");
         fs::create_directories(dir);
         write_text(dir / "pending.json", "{}");
       },
       "Reopen this book to recover its interrupted Cloud update before editing"},
      {"cloud update of a folder whose extension differs in case", "Book.BOOKPROJ",
       [](const fs::path& f, const fs::path&) {
         // The marker is placed by the hash of this very name, so the folder passes because of its
         // extension's case and not because the marker was put in the wrong place.
         fs::path dir = f.parent_path() / ".sorvel-cloud-backups" / content_hash_hex("Book.BOOKPROJ");
         fs::create_directories(dir);
         write_text(dir / "pending.json", "{}");
       },
       nullptr},
      {"independent copy", "World",
       [](const fs::path& f, const fs::path&) { write_text(f / ".world-independent-copy", ""); },
       "An interrupted independent copy needs recovery. Reopen its destination World before editing."},
      {"series transfer", "World",
       [](const fs::path&, const fs::path& home) {
         // This marker is not in or near the World but under the home folder, and it still closes
         // the World.
         fs::create_directories(home / ".sorvel");
         write_text(home / ".sorvel" / ".world-series-transfer.json", "{}");
       },
       "Reopen the series to finish its pending World transfer before editing."},
      {"promotion restore", "World",
       [](const fs::path&, const fs::path& home) {
         fs::create_directories(home / ".sorvel");
         write_text(home / ".sorvel" / ".world-promotion-restore.json", "{}");
       },
       "Reopen this series to finish its pending original World restoration before editing."},
      {"entry merge", "World",
       [](const fs::path& f, const fs::path&) {
         // A marker its reader accepts: a damaged one is refused in the reader's own words.
         write_text(f / ".world-entry-merge-recovery.json",
                    R"({"version":1,"id":"0f8a3b1e-2c4d-4e5f-8a6b-7c8d9e0f1a2b","roots":{"world":")" +
                        fs::canonical(f).string() + R"("},"worldId":"w","bookIds":{}})");
       },
       "Reopen an affected book or World to finish pending entry merge recovery before editing."},
      {"companion", "Book.bookproj",
       [](const fs::path& f, const fs::path&) {
         // An empty file is enough: for this marker its presence counts, not its content.
         write_text(f.parent_path() / (".sorvel-companion-" + content_hash_hex("Book.bookproj")), "");
       },
       "Reopen the companion to finish its pending recovery before editing."},
      {"manuscript import", "Book.bookproj",
       [](const fs::path& f, const fs::path&) { fs::create_directory(f / ".manuscript-import-transaction"); },
       "Reopen this book to finish its pending manuscript image recovery before editing."},
      {"world import", "World",
       [](const fs::path& f, const fs::path&) { fs::create_directory(f / ".world-import-transaction"); },
       "Reopen this World to finish its pending import recovery before editing."},
      {"branch discarded", "Working.bookproj",
       [](const fs::path& f, const fs::path&) { write_text(f / ".branch-discarded.json", "{}"); },
       "This branch is discarded. Restore it from the original book before opening or editing it"},
      {"branch discard record is a dangling link", "Working.bookproj",
       [](const fs::path& f, const fs::path&) {
         // The target does not exist, so a test that follows links would see no record at all. The
         // gate must notice the link itself and refuse.
         fs::create_symlink("missing.json", f / ".branch-discarded.json");
       },
       "The branch discard record needs inspection before editing"},
      {"branch recovery marker is a folder", "Book.bookproj",
       [](const fs::path& f, const fs::path&) { fs::create_directory(f / ".branch-recovery.json"); },
       "Branch recovery marker is not a regular file"},
      {"valid branch recovery record", "Book.bookproj",
       [](const fs::path& f, const fs::path&) { write_text(f / ".branch-recovery.json", kRecoveryRecord); },
       "Finish pending branch recovery before editing this book or World"},
      {"branch recovery record of version 2", "Book.bookproj",
       [](const fs::path& f, const fs::path&) {
         std::string record = kRecoveryRecord;
         // The 11 characters are "version":1 with its quotes, so only the number changes and the
         // rest of the record stays valid.
         record.replace(record.find("\"version\":1"), 11, "\"version\":2");
         write_text(f / ".branch-recovery.json", record);
       },
       "Invalid branch recovery record"},
      {"branch recovery record whose id is no UUID", "Book.bookproj",
       [](const fs::path& f, const fs::path&) {
         std::string record = kRecoveryRecord;
         // Eight characters replace eight, which keeps length and dashes as they were; the id
         // fails because letters such as "n" and "t" are not hexadecimal.
         record.replace(record.find("67e55044"), 8, "notauuid");
         write_text(f / ".branch-recovery.json", record);
       },
       "Invalid branch recovery record"},
      {"branch recovery marker that is a link", "Book.bookproj",
       [](const fs::path& f, const fs::path&) {
         // The link leads to a valid record, so the refusal comes from the marker being a link and
         // not from what it holds.
         write_text(f / "record.json", kRecoveryRecord);
         fs::create_symlink(f / "record.json", f / ".branch-recovery.json");
       },
       "Branch recovery marker is not a regular file"},
      {"two markers: the first test in order answers", "Book.bookproj",
       [](const fs::path& f, const fs::path&) {
         // Planted in the opposite order to the answer: the independent copy is reported first
         // because of the gate's own order, not the order of creation.
         fs::create_directory(f / ".world-import-transaction");
         write_text(f / ".world-independent-copy", "");
       },
       "An interrupted independent copy needs recovery. Reopen its destination World before editing."},
  };
  const fs::path home = root() / "home";
  for (const MarkerCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The home folder is shared by all cases, unlike the book's parent. Without this removal the
    // series transfer marker would also refuse the cases after it.
    fs::remove_all(home / ".sorvel");
    const fs::path folder = make_book(c.folder_name);
    c.plant(folder, home);
    auto gate = ensure_no_pending_recovery(folder);
    // The folder "sub" is never created, so the guard has to find its way up to the existing
    // folder.
    auto output = ensure_output_outside_pending_recovery(folder / "sub" / "file.json");
    if (c.refusal == nullptr) {
      EXPECT_TRUE(gate) << gate.error();
      EXPECT_TRUE(output) << output.error();
    } else {
      // The error is read only when there is one; a gate that wrongly passes shows up as
      // "(passed)" in the failure message.
      EXPECT_EQ(gate.ok() ? "(passed)" : gate.error(), c.refusal);
      EXPECT_EQ(output.ok() ? "(passed)" : output.error(), c.refusal);
    }
  }
}

TEST_F(RecoveryGates, UnreadableBranchRecoveryRecordKeepsTheFolderClosed) {
  const fs::path book = make_book("Book.bookproj");
  // The text breaks off after "id":, as a half-written file would.
  write_text(book / ".branch-recovery.json", R"({"version":1,"id":)");
  const std::string message = ensure_no_pending_recovery(book).error();
  // rfind with position 0 tests for a beginning, so the position the parser adds at the end is
  // left open.
  EXPECT_EQ(message.rfind("Cannot read pending branch recovery: EOF while parsing", 0), 0u) << message;
  // The gate only reads: the damaged marker must still be there, byte for byte.
  EXPECT_EQ(testing::read_text(book / ".branch-recovery.json"), R"({"version":1,"id":)");
}

// Recovered suggestions forbid writing into the book but do not close it, so the folder gate
// passes while the output gate refuses.
TEST_F(RecoveryGates, SuggestionMarkersRefuseOutputsOnly) {
  const fs::path book = make_book("Book.bookproj");
  write_text(book / ".session-suggestions-recovered", "");
  EXPECT_TRUE(ensure_no_pending_recovery(book));
  EXPECT_EQ(ensure_output_outside_pending_recovery(book / "book.json").error(),
            "Suggested edits were recovered. Reopen this book before saving so the recovered manuscript is "
            "preserved.");
  EXPECT_TRUE(check_suggestion_transaction(book));
  // The first marker is still in place, and the answer changes nevertheless: an unfinished
  // transaction is reported before recovered suggestions. The separate check, which passed with
  // the first marker alone, refuses now too.
  fs::create_directory(book / ".session-suggestions-transaction");
  EXPECT_EQ(ensure_output_outside_pending_recovery(book / "book.json").error(),
            "Reopen this book to finish recovering its suggested edits before saving.");
  EXPECT_EQ(check_suggestion_transaction(book).error(),
            "Reopen this book to finish recovering its suggested edits before saving.");
}

TEST_F(RecoveryGates, OutputGuardFollowsTheCanonicalPathOfTheNearestExistingPart) {
  const fs::path book = make_book("Book.bookproj");
  fs::create_directory(book / "exports");
  fs::create_directory(book / ".world-import-transaction");
  // A link elsewhere that leads into the book: the path as passed shows no marker.
  fs::create_directory_symlink(book / "exports", root() / "shortcut");
  // Neither "new" nor "out.pdf" exists, so the nearest existing part is the link. It resolves to
  // the book's exports folder, and from there the marker is found one level up.
  EXPECT_EQ(ensure_output_outside_pending_recovery(root() / "shortcut" / "new" / "out.pdf").error(),
            "Reopen this World to finish its pending import recovery before editing.");
  // Here the nearest existing part is the root folder, which has no marker, so a path that does
  // not exist yet passes.
  EXPECT_TRUE(ensure_output_outside_pending_recovery(root() / "elsewhere" / "out.pdf"));
}

// The target has no folder to look into, so the marker is found from its parent and the hash of
// its name alone.
TEST_F(RecoveryGates, CompanionMarkerOfTheTargetItselfRefusesEvenBeforeItExists) {
  const fs::path parent = root() / "Library";
  fs::create_directory(parent);
  write_text(parent / (".sorvel-companion-" + content_hash_hex("Companion.bookproj")), "");
  EXPECT_EQ(ensure_output_outside_pending_recovery(parent / "Companion.bookproj").error(),
            "Reopen the companion to finish its pending recovery before editing.");
  // Same parent, another name: the marker closes only the folder whose name it was made from.
  EXPECT_TRUE(ensure_output_outside_pending_recovery(parent / "Other.bookproj"));
}

// A folder name that is not UTF-8 has no companion marker, whatever lies beside it.
TEST_F(RecoveryGates, AFolderNameThatIsNotUtf8HasNoCompanionMarker) {
  // The byte 0xff never occurs in UTF-8. The dot ends the escape; a hexadecimal digit right after
  // it would be read as part of the number.
  const std::string name = "Book\xff.bookproj";
  const fs::path book = make_book(name);
  // Lies exactly where the hash of the raw bytes would lead, so the passes below show that such a
  // name is not looked up.
  write_text(book.parent_path() / (".sorvel-companion-" + content_hash_hex(name)), "");
  auto marker = companion_marker_path(book);
  ASSERT_TRUE(marker) << marker.error();
  // The answer is "no path", not an error, and both gates below therefore let the folder through.
  EXPECT_FALSE(marker->has_value());
  EXPECT_TRUE(read_companion_marker(book));
  EXPECT_TRUE(ensure_no_pending_recovery(book));
}

// The entry merge gate reads the marker as its recovery does: one it cannot read is refused in the
// reader's words, not taken for a pending change (the recovering thread's pass is tested with the
// entry changes).
TEST_F(RecoveryGates, EntryMergeGateAnswersTheMarkerReadersRefusal) {
  const fs::path world = make_book("World");
  EXPECT_TRUE(check_entry_merge_pending(world));
  // Valid JSON, but without a version. The reader's text comes back without a prefix, unlike an
  // unreadable branch recovery record.
  write_text(world / ".world-entry-merge-recovery.json", R"({"id":"m1"})");
  EXPECT_EQ(check_entry_merge_pending(world).error(), "missing field `version`");
  write_text(world / ".world-entry-merge-recovery.json", "{");
  EXPECT_EQ(check_entry_merge_pending(world).error(), "EOF while parsing an object at line 1 column 1");
}

// Presence is asked of the entry itself: a file, a folder and a link whose target is missing all
// count, and a missing name is a plain false.
TEST_F(RecoveryGates, MarkerPresentSeesEveryKindOfEntry) {
  const fs::path dir = root();
  write_text(dir / "file", "");
  fs::create_symlink("nowhere", dir / "dangling");
  EXPECT_TRUE(*marker_present(dir / "file"));
  EXPECT_TRUE(*marker_present(dir / "dangling"));
  EXPECT_TRUE(*marker_present(dir / "home"));
  EXPECT_FALSE(*marker_present(dir / "absent"));
  // Looking below a file is not "not found": the system's error is passed on.
  EXPECT_EQ(marker_present(dir / "file" / "below").error(), "Not a directory (os error 20)");
}

}  // namespace
}  // namespace sorvel::persistence
