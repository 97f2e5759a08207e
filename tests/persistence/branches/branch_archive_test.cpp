// Restoring a branch from a book archive. The archives are written by Python's zipfile from a
// branch made here and then moved out of the way, as the archive feature lays them out.
#include "src/persistence/branches/lifecycle/branch_archive.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>

#include "json/text.hpp"
#include "src/persistence/branches/lifecycle/branch_listing.hpp"
#include "src/persistence/branches/lifecycle/branch_loading.hpp"
#include "tests/persistence/branches/branch_fixture.hpp"
#include "tests/persistence/child_process.hpp"

namespace sorvel::persistence::testing {
namespace {

namespace fs = std::filesystem;

std::string python() { return std::ifstream("/usr/bin/python3") ? "/usr/bin/python3" : "python3"; }

class BranchArchiveTest : public BranchTest {
 protected:
  // A book with one branch, the branch folder moved aside so that restoring it is allowed.
  void SetUp() override {
    BranchTest::SetUp();
    book = make_book();
    auto created = branch_ok(book);
    id = created.snapshot.identity.id;
    exported = root() / "exported" / id;
    fs::create_directories(exported.parent_path());
    fs::rename(fs::path(created.project_path).parent_path(), exported);
  }

  fs::path archive(const std::string& mode) {
    const fs::path out = root() / (mode + ".zip");
    const std::string command = python() + " " +
                                SORVEL_SOURCE_DIR "/tests/persistence/branches/make_branch_archive.py '" +
                                exported.string() + "' '" + out.string() + "' " + mode + " 2>/dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return out;
  }

  fs::path storage() const { return book.parent_path() / ".sorvel-branches"; }

  std::vector<std::string> stored() const {
    std::vector<std::string> names;
    if (fs::exists(storage())) {
      for (const auto& entry : fs::directory_iterator(storage()))
        names.push_back(entry.path().filename().string());
    }
    return names;
  }

  fs::path book;
  std::string id;
  fs::path exported;
};

TEST_F(BranchArchiveTest, AGoodArchiveRestoresTheBranchBoundToThisCanon) {
  const fs::path zip = archive("good");
  auto review = review_branch_archive(book.string(), registry(), zip.string());
  ASSERT_TRUE(review.ok()) << review.error();
  EXPECT_EQ(review->branch_id, id);
  EXPECT_EQ(review->name, "Dark ending");
  EXPECT_EQ(review->archive_path, fs::canonical(zip).string());
  EXPECT_EQ(review->archive_sha256, content_hash_hex(read_text(zip)));
  // Reviews write nothing and repeat exactly.
  EXPECT_TRUE(stored().empty());
  EXPECT_EQ(*review_branch_archive(book.string(), registry(), zip.string()), *review);

  // The archived record names paths of another computer; the restore binds it to this canon.
  auto restored = restore_branch_archive_locked(book.string(), registry(), *review);
  ASSERT_TRUE(restored.ok()) << restored.error();
  EXPECT_EQ(restored->project_path, (storage() / id / "Working.bookproj").string());
  EXPECT_EQ(restored->snapshot.base_project_path, review->source.project_path);
  EXPECT_EQ(restored->snapshot.base_world_file, review->source.world_file);
  auto record = json::parse(read_text(storage() / id / "branch.json"));
  ASSERT_TRUE(record.ok());
  EXPECT_EQ((*record)["baseProjectPath"].as_string(), review->source.project_path);
  EXPECT_EQ(stored(), std::vector<std::string>{id});
  auto loaded = read_branch_state(restored->project_path);
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  EXPECT_EQ(*loaded, restored->snapshot);
  EXPECT_EQ(read_text(storage() / id / "base/world/world.json"),
            read_text(exported / "base/world/world.json"));
  EXPECT_FALSE(fs::exists(storage() / id / "README.txt"));

  // Never over an existing branch, and no staging folder left behind.
  EXPECT_EQ(
      restore_branch_archive_locked(book.string(), registry(), *review).error(),
      "This branch already exists beside this book. Open the saved branch; restoring never replaces it.");
  EXPECT_EQ(stored(), std::vector<std::string>{id});
}

TEST_F(BranchArchiveTest, AChangedArchiveOrCanonMakesTheReviewStale) {
  const fs::path zip = archive("good");
  auto review = review_branch_archive(book.string(), registry(), zip.string());
  ASSERT_TRUE(review.ok()) << review.error();
  const std::string stale = "The archive or saved canon changed. Review the restore again.";

  fs::copy_file(archive("flipped"), zip, fs::copy_options::overwrite_existing);
  EXPECT_EQ(restore_branch_archive_locked(book.string(), registry(), *review).error(), stale);
  archive("good");
  write_text(book / "world.json", kWorldText + " ");
  EXPECT_EQ(restore_branch_archive_locked(book.string(), registry(), *review).error(), stale);
  EXPECT_TRUE(stored().empty());
}

// The rename publishes the restored branch; a folder sync that fails after it is not answered as
// a failed restore.
TEST_F(BranchArchiveTest, AFailureAfterThePublishingRenameKeepsTheBranchRestored) {
  auto review = review_branch_archive(book.string(), registry(), archive("good").string());
  ASSERT_TRUE(review.ok()) << review.error();
  Result<model::CreatedBranch> restored = make_error("not run");
  {
    DescriptorsRunOutAt guard("branch-restore-publish");
    restored = restore_branch_archive_locked(book.string(), registry(), *review);
  }
  ASSERT_TRUE(restored.ok()) << restored.error();
  EXPECT_TRUE(read_branch_state(restored->project_path).ok());
}

// Older tools store names in code page 437 without the UTF-8 flag: decoded, they must be what
// the inventory lists.
TEST_F(BranchArchiveTest, ACodePage437NameIsReadAsItsText) {
  const fs::path zip = archive("cp437");
  auto review = review_branch_archive(book.string(), registry(), zip.string());
  ASSERT_TRUE(review.ok()) << review.error();
  auto restored = restore_branch_archive_locked(book.string(), registry(), *review);
  ASSERT_TRUE(restored.ok()) << restored.error();
  EXPECT_EQ(read_text(fs::path(restored->project_path) / "caf\u00e9.txt"), "cafe");
}

// Broken and hostile archives: refused with a sentence, and nothing is left in the storage folder.
TEST_F(BranchArchiveTest, BrokenAndHostileArchivesAreRefusedAndWriteNothing) {
  struct Case {
    std::string mode;
    std::string error;  // the start of the refusal
  };
  const std::vector<Case> cases = {
      {"version1", "Choose a complete version-2 branch archive."},
      // The layout is judged before any entry name: an old archive is named as such.
      {"version1+climb", "Choose a complete version-2 branch archive."},
      // Climbing, absolute and drive names and link entries are judged by the walk, in its words.
      {"climb", "Archive paths must be unique regular files inside the archive"},
      {"absolute", "Archive paths must be unique regular files inside the archive"},
      {"drive", "Archive paths must be unique regular files inside the archive"},
      {"symlink", "Archive paths must be unique regular files inside the archive"},
      {"many", "The archive inventory does not match its files"},
      {"dot-segment", "Archive paths must be unique regular files inside the archive"},
      {"duplicate", "Archive paths must be unique regular files inside the archive"},
      {"flipped", "Archived file changed or is damaged: project/"},
      {"mimetype-newline", "This is not a Sorvel archive"},
      // Only the first 100 bytes are read: text that goes on is no mimetype, and bytes that are
      // no text are the reader's own refusal.
      {"mimetype-long", "This is not a Sorvel archive"},
      {"mimetype-binary", "stream did not contain valid UTF-8"},
      {"swapped", "Invalid archive entry order"},
      {"format-other", "Choose a complete version-2 branch archive."},
      {"folder", "Archive paths must be unique regular files inside the archive"},
      {"backslash", "Archive paths must be unique regular files inside the archive"},
      // An entry the inventory does not list is refused by the count, before the walk.
      {"unlisted", "The archive inventory does not match its files"},
      {"hash-63", "The archive inventory does not match its files"},
      // The two records are named when missing; the mimetype is the reader's own not-found.
      {"no-inventory", "The archive is missing ARCHIVE.json"},
      {"no-mimetype+unlisted", "entry not found in ZIP: mimetype"},
      // The archived name is judged as stored: a control character anywhere, even where trimming
      // would take it away, a blank name and one of 121 characters are all refused.
      {"name-tab", "Invalid archived branch identity"},
      {"name-blank", "Invalid archived branch identity"},
      {"name-121", "Invalid archived branch identity"},
      // Upper-case digests pass the review's form check but never match the bytes read.
      {"upper-hash", "Archived file changed or is damaged: "},
      // Both records are read from their text: a repeated key is the reader's own refusal, with
      // its place in the text.
      {"repeated-key", "Invalid ARCHIVE.json: duplicate field `format` at line 1 column"},
      {"snapshot-repeated-key", "Invalid branch/branch.json: duplicate field `version` at line 2 column"},
      // A key the inventory does not name is skipped, but held to the nesting budget.
      {"deep", "Invalid ARCHIVE.json: recursion limit exceeded at line 1 column"},
      // An entry whose stream runs past its listed size, or ends before it, is a changed file,
      // whatever its checksum; a wrong checksum is the ZIP reader's own refusal.
      {"stream-longer", "Archived file changed or is damaged: project/book.json"},
      {"stream-shorter", "Archived file changed or is damaged: project/book.json"},
      // An inventory size the ZIP directory does not declare is refused by the review's walk.
      {"listed-longer", "The archive inventory does not match its files"},
      {"crc", "The package entry “project/book.json” is damaged (its checksum is wrong)."},
      // Every entry is opened for its header while the archive is read, so the review refuses
      // one that could not be read at restore.
      {"bzip2", "The package entry “README.txt” uses compression method 12, which Sorvel cannot read."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    const fs::path zip = archive(c.mode);
    // The refusal comes from the review when the archive's layout is at fault, and from the
    // restore when only reading the entries shows it.
    auto review = review_branch_archive(book.string(), registry(), zip.string());
    std::string error = review.ok() ? "" : review.error();
    if (review.ok()) {
      auto restored = restore_branch_archive_locked(book.string(), registry(), *review);
      ASSERT_FALSE(restored.ok());
      error = restored.error();
    }
    EXPECT_EQ(error.substr(0, c.error.size()), c.error) << error;
    EXPECT_TRUE(stored().empty());
  }
  EXPECT_FALSE(review_branch_archive(book.string(), registry(), archive("bzip2").string()).ok());
  // A hostile name is refused by the review itself, so nothing is written anywhere.
  for (const char* mode : {"climb", "absolute", "drive", "symlink"}) {
    EXPECT_FALSE(review_branch_archive(book.string(), registry(), archive(mode).string()).ok()) << mode;
  }
  EXPECT_FALSE(fs::exists(storage().parent_path() / "x"));
  EXPECT_FALSE(fs::exists(root() / "x"));
}

// A genuine file that compresses extremely well (40 MiB of zeros, more than a thousand to one) is
// restored whole: what is unpacked is bounded by the sizes the inventory lists, not by a ratio.
TEST_F(BranchArchiveTest, AVeryCompressibleFileIsRestoredWhole) {
  const fs::path zip = archive("bomb");
  auto review = review_branch_archive(book.string(), registry(), zip.string());
  ASSERT_TRUE(review.ok()) << review.error();
  auto restored = restore_branch_archive_locked(book.string(), registry(), *review);
  ASSERT_TRUE(restored.ok()) << restored.error();
  EXPECT_EQ(fs::file_size(fs::path(restored->project_path) / "bomb.txt"), 40u * 1024 * 1024);
}

// Only an entry made on a Unix host carries a Unix mode; the same bits from a DOS host mean
// nothing, and the entry is an ordinary file.
TEST_F(BranchArchiveTest, ModeBitsOfAnotherHostAreNoLink) {
  auto review = review_branch_archive(book.string(), registry(), archive("dos-mode-bits").string());
  ASSERT_TRUE(review.ok()) << review.error();
  auto restored = restore_branch_archive_locked(book.string(), registry(), *review);
  EXPECT_TRUE(restored.ok()) << restored.error();
}

TEST(BranchArchivePaths, SafeNamesAndTargets) {
  for (const char* name : {"", "/a", "a/", "a//b", "./a", "a/../b", "..", "C:/a", "a\\b"}) {
    EXPECT_FALSE(is_safe_archive_path(name)) << name;
  }
  EXPECT_FALSE(is_safe_archive_path(std::string("project/a\0b", 11)));
  EXPECT_TRUE(is_safe_archive_path("branch/base/book/chapter one.json"));
  EXPECT_EQ(archive_entry_target("project/book.json"), "Working.bookproj/book.json");
  EXPECT_EQ(archive_entry_target("branch/base/world/world.json"), "base/world/world.json");
  EXPECT_EQ(archive_entry_target("README.txt"), std::nullopt);
}

// The archive's digest is its SHA-256 in lower-case hexadecimal; reviews are equal only field by
// field, the source's series both absent or both the same text.
TEST(BranchArchiveReviews, DigestAndEquality) {
  const fs::path file = fs::temp_directory_path() / ("archive-digest-" + std::to_string(::getpid()));
  std::ofstream(file) << "abc";
  EXPECT_EQ(hash_archive_file(file).value(),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  fs::remove(file);
  EXPECT_FALSE(hash_archive_file(file));

  model::ArchiveReview review{"/a.zip", "h", {}, "b", "Try"};
  review.source.book_sha256 = "k";
  EXPECT_TRUE(model::archive_review_eq(review, review));
  const std::function<void(model::ArchiveReview&)> changes[] = {
      [](auto& r) { r.archive_path = "/b.zip"; },  [](auto& r) { r.archive_sha256 = "H"; },
      [](auto& r) { r.branch_id = "c"; },          [](auto& r) { r.name = "try"; },
      [](auto& r) { r.source.book_sha256 = "K"; }, [](auto& r) { r.source.world_sha256 = "w"; },
      [](auto& r) { r.source.series_id = "s"; },
  };
  for (const auto& change : changes) {
    model::ArchiveReview other = review;
    change(other);
    EXPECT_FALSE(model::archive_review_eq(review, other)) << json::write_compact(other);
  }
}

// A restore killed at every step of its disk work: the book is never touched, the branch is
// either absent or whole, leftovers of the staging never show as a branch, and a restore after
// the crash still succeeds.
TEST_F(BranchArchiveTest, ARestoreKilledAtEveryStepLeavesTheBookWholeAndTheBranchAbsentOrWhole) {
  const fs::path zip = archive("good");
  auto review = review_branch_archive(book.string(), registry(), zip.string());
  ASSERT_TRUE(review.ok()) << review.error();
  const std::string book_before = read_text(book / "book.json"),
                    world_before = read_text(book / "world.json");
  auto restore = [&] { return restore_branch_archive_locked(book.string(), registry(), *review).ok(); };
  const int steps = count_steps([&] { restore(); });
  ASSERT_GE(steps, 3);
  fs::remove_all(storage());
  int absent = 0, whole = 0;
  for (int k = 1; k <= steps; ++k) {
    SCOPED_TRACE("killed at step " + std::to_string(k));
    fs::remove_all(storage());
    EXPECT_TRUE(run_killed_at(k, nullptr, restore).killed);
    EXPECT_EQ(read_text(book / "book.json"), book_before);
    EXPECT_EQ(read_text(book / "world.json"), world_before);
    auto listing = list_branches(book.string(), registry());
    ASSERT_TRUE(listing.ok()) << listing.error();
    if (fs::exists(storage() / id)) {
      ++whole;
      EXPECT_TRUE(read_branch_state(storage() / id / "Working.bookproj").ok());
      ASSERT_EQ(listing->entries.size(), 1u);
    } else {
      ++absent;
      EXPECT_TRUE(listing->entries.empty());
      auto again = restore_branch_archive_locked(book.string(), registry(), *review);
      EXPECT_TRUE(again.ok()) << again.error();
    }
  }
  EXPECT_GT(absent, 0);
  EXPECT_EQ(absent + whole, steps);
}

}  // namespace
}  // namespace sorvel::persistence::testing
