// The recovery copies of a book seen as its versions: listed beside its snapshots, read back,
// and put back through the crash-safe replacement, which keeps the version left behind in turn;
// and the staging copy that proves a copied-back book faithful.
#include "src/persistence/cloud_update/cloud_recovery_versions.hpp"

#include <gtest/gtest.h>

#include "json/text.hpp"
#include "src/persistence/cloud_archive/cloud_archive.hpp"
#include "src/persistence/cloud_archive/cloud_fingerprint.hpp"
#include "src/persistence/cloud_archive/cloud_recovered_copy.hpp"
#include "src/persistence/cloud_update/cloud_swap.hpp"
#include "src/persistence/snapshots/book_snapshots.hpp"
#include "tests/cloud_sync/cloud_book_fixture.hpp"

namespace sorvel::persistence::testing {
namespace {

namespace fs = std::filesystem;
namespace ca = sorvel::persistence::cloud_archive;
namespace cu = sorvel::persistence::cloud_update;

// Replaces a book by edited copies of itself and follows the copies kept on the way as versions
// that can be listed, resolved, read and put back. update_to runs one whole replacement, from
// folder to archive to replace_local_book, and answers where the former state went; version_of
// turns that path into the identifier the lookups take. fingerprint() describes the book as it
// stands, so it has to be taken afresh after every change. The last test stands apart and checks
// the staging copy made by copy_recovered_cloud_book.
class CloudRecoveryVersions : public CloudBookTest {
 protected:
  // Replaces the book by a copy of itself whose notes read `text`; answers the kept copy's path.
  fs::path update_to(const std::string& text) {
    // The counter gives each update its own folder, incoming-1, incoming-2 and so on. A second
    // recursive copy into the same folder would fail on the files already there.
    const fs::path other = root() / ("incoming-" + std::to_string(++updates_)) / book_.filename();
    fs::create_directories(other.parent_path());
    fs::copy(book_, other, fs::copy_options::recursive);
    write_text(other / "notes" / "ideas.txt", text);
    // Beside the copied book, not inside it, so that the archive does not lie in the folder it is
    // made from.
    const fs::path zip = other.parent_path() / "snapshot.zip";
    EXPECT_TRUE(ca::write_cloud_archive(other, zip).ok());
    // The fingerprint is taken while book_ is still untouched, so it agrees with what the
    // replacement finds there.
    auto replaced = cu::replace_local_book(book_, zip, project_id(), fingerprint(), "pre-cloud-update");
    EXPECT_TRUE(replaced.ok()) << (replaced.ok() ? "" : replaced.error());
    // EXPECT records a failure but lets the test run on, hence the empty path in place of reading
    // a failed result.
    return replaced.ok() ? replaced->backup_path : fs::path();
  }
  std::string fingerprint() {
    auto value = ca::local_book_fingerprint(book_);
    EXPECT_TRUE(value.ok());
    return value.ok() ? *value : std::string();
  }
  // The identifier is the copy's folder name without its extension, behind the fixed prefix.
  static std::string version_of(const fs::path& copy) { return "cloud-recovery:" + copy.stem().string(); }
  int updates_ = 0;
};

TEST_F(CloudRecoveryVersions, CopiesAreListedReadAndPutBackKeepingTheVersionLeft) {
  // Comes before the general snapshot functions are used, since the test expects those to answer
  // with the recovery copies.
  cu::install_recovery_versions();
  const fs::path first = update_to("Second thoughts.\n");  // holds the original notes
  // Each copy holds the state before its update, so this one keeps "Second thoughts." while the
  // book now reads "Third thoughts."
  update_to("Third thoughts.\n");
  auto listed = list_book_snapshots(book_);
  ASSERT_TRUE(listed.ok()) << listed.error();
  ASSERT_EQ(listed->size(), 2u);
  for (const auto& entry : *listed) {
    EXPECT_EQ(entry.reason, "pre-cloud-update");
    EXPECT_EQ(entry.content_hash, "");
    EXPECT_NE(entry.created_at.find("+00:00"), std::string::npos) << entry.created_at;
  }
  // Newest first. The times compare as text because they share one form and offset; equal stamps
  // are allowed.
  EXPECT_GE((*listed)[0].created_at, (*listed)[1].created_at);
  EXPECT_EQ((*listed)[1].file, version_of(first));

  auto read = read_book_snapshot_or_recovery(book_, version_of(first));
  ASSERT_TRUE(read.ok()) << read.error();

  // A stale fingerprint changes nothing.
  auto refused = cu::restore_recovery_version(book_, version_of(first), "0000");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(),
            "Local files changed during the Cloud update. Review the local version and try again");
  // The refusal must come before anything is replaced, so the notes still hold the text of the
  // second update.
  EXPECT_EQ(read_text(book_ / "notes" / "ideas.txt"), "Third thoughts.\n");

  // The same version goes through once the fingerprint is current, which shows that the refusal
  // above hung on the fingerprint alone.
  auto restored = cu::restore_recovery_version(book_, version_of(first), fingerprint());
  ASSERT_TRUE(restored.ok()) << restored.error();
  EXPECT_EQ(restored->path, book_.string());
  EXPECT_EQ(restored->manifest.project_id, project_id());
  EXPECT_EQ(read_text(book_ / "notes" / "ideas.txt"), "A dragon, perhaps.\n");
  EXPECT_TRUE(fs::exists(first / "notes" / "ideas.txt"));  // copied back, not moved

  auto after = cu::list_recovery_versions(book_);
  ASSERT_TRUE(after.ok()) << after.error();
  // Two copies from the updates and one more of the state the restore left behind, told apart by
  // its reason.
  ASSERT_EQ(after->size(), 3u);
  int kept_by_restore = 0;
  for (const auto& entry : *after) kept_by_restore += entry.reason == "pre-cloud-restore";
  EXPECT_EQ(kept_by_restore, 1);
  auto answer = json::parse(json::write_compact(*restored));
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->as_object().size(), 3u);  // path, manifest, book
}

TEST_F(CloudRecoveryVersions, IdentifiersOtherThanTheCanonicalOneAreRefused) {
  const fs::path copy = update_to("Later.\n");
  const std::string id = copy.stem().string();
  std::string upper = id;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // The first four fail on their form: empty, upper case, braces, a snapshot's file name. The last
  // is well formed but names no copy, hence the other message.
  const std::pair<std::string, std::string> cases[] = {
      {"cloud-recovery:", "Invalid recovery version"},
      {"cloud-recovery:" + upper, "Invalid recovery version"},
      {"cloud-recovery:{" + id + "}", "Invalid recovery version"},
      {"2026-01-01T00-00-00.000Z-manual.json.gz", "Invalid recovery version"},
      {"cloud-recovery:00000000-0000-4000-8000-000000000000", "This recovery version could not be found"},
  };
  for (const auto& [version, message] : cases) {
    auto resolved = cu::resolve_recovery_version(book_, version);
    ASSERT_FALSE(resolved.ok()) << version;
    EXPECT_EQ(resolved.error(), message) << version;
  }
  // The unaltered identifier resolves, so the copy was there all along and the refusals above came
  // from the spelling.
  EXPECT_TRUE(cu::resolve_recovery_version(book_, version_of(copy)).ok());
}

TEST_F(CloudRecoveryVersions, CopyRecordsAreReadWithinTheirLimitOrTheFolderTimeStandsIn) {
  const fs::path copy = update_to("Later.\n");
  // The record lies beside the copy's folder under the same name, with .json as its extension.
  const fs::path record = fs::path(copy).replace_extension(".json");
  // Padded to exactly the limit with spaces after the object: still read.
  std::string text = read_text(record);
  // Spaces after a JSON value do not alter its meaning, so only the size changes. The record must
  // be shorter than the limit, or this unsigned subtraction would wrap round.
  text.append(cu::kLargestCopyRecord - text.size(), ' ');
  write_text(record, text);
  auto listed = cu::list_recovery_versions(book_);
  ASSERT_TRUE(listed.ok()) << listed.error();
  EXPECT_EQ(listed->at(0).reason, "pre-cloud-update");
  // One byte over the limit. The whole listing fails; the entry is not quietly skipped.
  write_text(record, text + " ");
  listed = cu::list_recovery_versions(book_);
  ASSERT_FALSE(listed.ok());
  EXPECT_EQ(listed.error(), "Invalid recovery metadata");

  fs::remove(record);
  listed = cu::list_recovery_versions(book_);
  ASSERT_TRUE(listed.ok()) << listed.error();
  // A missing record, unlike an oversized one, does not stop the listing: the copy is still shown,
  // with this reason in place of the recorded one.
  EXPECT_EQ(listed->at(0).reason, "pre-cloud-update-conflict");
  EXPECT_EQ(listed->at(0).created_at.substr(0, 2), "20");
  EXPECT_NE(listed->at(0).created_at.find("+00:00"), std::string::npos);
}

TEST_F(CloudRecoveryVersions, ABookWithoutCopiesListsNoneAndAFileInTheWayIsRefused) {
  // Having no copies yet is a success with an empty list, not an error.
  auto none = cu::list_recovery_versions(book_);
  ASSERT_TRUE(none.ok()) << none.error();
  EXPECT_TRUE(none->empty());
  // A plain file where the folder of copies belongs, next to the book. It must be reported, as an
  // empty list would look like a book without copies.
  write_text(book_.parent_path() / ".sorvel-cloud-backups", "not a folder");
  auto refused = cu::list_recovery_versions(book_);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "The Cloud recovery location is not a regular folder");
}

TEST_F(CloudRecoveryVersions, TheStagingCopyIsFaithfulAndRefusesAnotherBookOrALink) {
  fs::create_directories(book_ / "cache");
  write_text(book_ / "cache" / "thumbnail.bin", "scratch");
  const fs::path staging = root() / "staging";
  auto wrong = ca::copy_recovered_cloud_book(book_, staging, "another-book");
  ASSERT_FALSE(wrong.ok());
  EXPECT_EQ(wrong.error().detail, "Recovery book identity changed");
  // The identity is settled before a recovered folder is left behind, so the same staging place
  // serves the next call.
  EXPECT_FALSE(fs::exists(staging / ca::kRecoveredFolderName));

  auto copied = ca::copy_recovered_cloud_book(book_, staging, project_id());
  ASSERT_TRUE(copied.ok()) << copied.error().detail;
  EXPECT_EQ(copied->path, staging / ca::kRecoveredFolderName);
  EXPECT_EQ(read_text(copied->path / "notes" / "ideas.txt"), "A dragon, perhaps.\n");
  // The cache is left out of the copy, and the copy still passes as faithful.
  EXPECT_FALSE(fs::exists(copied->path / "cache"));

  const fs::path linked = root() / "linked";
  fs::create_directories(linked);
  // This test never creates the link's target. fs::exists follows links and would answer false
  // here, so the refusal has to look at the link itself.
  fs::create_directory_symlink(root() / "elsewhere", linked / ca::kRecoveredFolderName);
  auto refused = ca::copy_recovered_cloud_book(book_, linked, project_id());
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().detail, "Cloud staging folder cannot be a symbolic link.");
}

}  // namespace
}  // namespace sorvel::persistence::testing
