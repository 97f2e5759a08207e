// The journalled multi-file transaction: journal, owner paths, commit and recovery.
#include <gtest/gtest.h>

#include <algorithm>

#include "src/persistence/files/reads/content_hash.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/transactions/journalled_transaction.hpp"
#include "src/persistence/transactions/transaction_files.hpp"
#include "tests/persistence/child_process.hpp"
#include "tests/persistence/temp_folder.hpp"

namespace sorvel::persistence {
namespace {

namespace fs = std::filesystem;
using testing::folder_names;
using testing::read_text;
using testing::write_text;

// Contents are named by this hash in two places: as the before and after values of a journal entry
// and as the file name of the blob in the transaction folder. That is why h("same") can serve as
// an expected hash in one test and as a path under txn_ in another.
std::string h(const std::string& bytes) { return content_hash_hex(bytes); }

// The two owner roots are real folders, while txn_ is only a path: a commit publishes its folder
// there, and its existence is what marks a transaction as pending. Tests that need a pending
// transaction either kill a commit half way with commit_killed_at or write the folder themselves
// with write_pending.
class Transaction : public testing::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    book_ = root() / "book";
    world_ = root() / "world";
    fs::create_directories(book_);
    fs::create_directories(world_);
    // Journals name destinations by owner and relative path, so the roots must be supplied again
    // at every commit, load and recovery. Some tests add further names for the same folders.
    owners_ = {{"book", book_}, {"world", world_}};
    txn_ = root() / "txn";
  }
  Result<void> commit(const std::vector<FileChange>& files, const std::vector<DirectoryChange>& dirs = {}) {
    return commit_file_transaction(txn_, owners_, files, dirs);
  }
  // Commits in a child that is killed at the nth occurrence of `step`, leaving the transaction pending.
  void commit_killed_at(const char* step, int nth, const std::vector<FileChange>& files,
                        const std::vector<DirectoryChange>& dirs = {}) {
    // The child works on the same folders on disk, so what it wrote before the kill is what the
    // parent finds afterwards. The assertion returns from this helper only; the calling test goes
    // on after a failure here.
    auto outcome = testing::run_killed_at(nth, step, [&] { return commit(files, dirs).ok(); });
    ASSERT_TRUE(outcome.killed) << "the child never reached " << step;
  }
  // Writes a journal by hand into a new transaction folder, with the blobs of `contents`.
  void write_pending(const std::string& journal, const std::vector<std::string>& contents) {
    // Callers clear txn_ beforehand when it may already exist, or blobs of an earlier case would
    // stay available to the next journal. Each blob gets the hash of its own bytes as its name, so
    // a journal finds it through h(content).
    fs::create_directory(txn_);
    for (const auto& content : contents) write_text(txn_ / h(content), content);
    write_text(txn_ / "journal.json", journal);
  }
  fs::path book_, world_, txn_;
  TransactionOwners owners_;
};

// Covers the text form alone: write_journal has one exact spelling, while read_journal accepts
// several. Whether owners, paths and blobs make sense is checked later, by
// load_transaction_journal.
TEST(TransactionJournal, RoundTripAndReadingRules) {
  Journal journal;
  journal.entries.push_back({"book", "a/b.json", h("old"), h("new"), "a/.branch-write-1"});
  // An entry with no hashes and no slot shows that absent values are written as null and not left
  // out.
  journal.entries.push_back({"world", "w.json", std::nullopt, std::nullopt, std::nullopt});
  journal.directories.push_back({"book", "a", false, true});
  // The journal object is given no version here, yet the text carries version 3, the one that is
  // written. Field order matters too, since the comparison is on the whole string.
  const std::string text = write_journal(journal);
  EXPECT_EQ(text,
            R"({"version":3,"entries":[{"owner":"book","path":"a/b.json","before":")" + h("old") +
                R"(","after":")" + h("new") +
                R"(","temp":"a/.branch-write-1"},{"owner":"world","path":"w.json","before":null,)"
                R"("after":null,"temp":null}],"directories":[{"owner":"book","path":"a","expected":false,)"
                R"("present":true}]})");
  auto back = read_journal(text);
  ASSERT_TRUE(back) << back.error();
  // Comparing the rewritten text covers every field at once: a value lost or altered in reading
  // would show up as a different string.
  EXPECT_EQ(write_journal(*back), text);

  // Only acceptance is checked, not the message. Unknown or repeated keys, a missing version, a
  // negative version, a directory without "present" and text after the closing brace are all
  // refused, while an absent directory list, absent hashes and the array form are allowed.
  struct Case {
    const char* text;
    bool ok;
  } cases[] = {
      {R"({"version":2,"entries":[{"owner":"b","path":"p"}]})", true},    // absent lists and hashes
      {R"([3,[["b","p",null,null,"x"]],[["b","d",true,false]]])", true},  // positional forms
      {R"({"version":2,"entries":[],"extra":1})", false},
      {R"({"version":2,"entries":[{"owner":"b","path":"p","size":1}]})", false},
      {R"({"version":2,"version":2,"entries":[]})", false},
      {R"({"entries":[]})", false},
      {R"({"version":2,"entries":[],"directories":[{"owner":"b","path":"d","expected":true}]})", false},
      {R"({"version":-1,"entries":[]})", false},
      {R"({"version":2,"entries":[]} x)", false},
  };
  for (const auto& c : cases) EXPECT_EQ(read_journal(c.text).ok(), c.ok) << c.text;
}

TEST_F(Transaction, OwnerPathsStayInsideTheirOwner) {
  fs::create_directories(book_ / "real");
  // The link points to a folder inside the same owner, so its refusal below shows that links are
  // rejected as such, not just when they lead outside.
  fs::create_directory_symlink(book_ / "real", book_ / "alias");
  write_text(book_ / "file", "x");
  // Neither "a" nor "a/b" exists: resolving a path does not need the destination, since a
  // transaction may be about to create it.
  EXPECT_EQ(*resolve_transaction_path(owners_, "book", "a/b"), book_ / "a" / "b");  // missing middle folder
  // The path must already be in its plain form. "a//b" and "./a" name places inside the owner and
  // are still refused, not normalised, so one destination cannot appear under two spellings.
  // "file/below" is well formed but runs through a regular file, which gives the system's ENOTDIR
  // text.
  struct Case {
    std::string owner, path, error;
  } cases[] = {
      {"book", "", "Invalid transaction path"},
      {"book", "/etc/passwd", "Invalid transaction path"},
      {"book", "a//b", "Invalid transaction path"},
      {"book", "./a", "Invalid transaction path"},
      {"book", "a/../../x", "Invalid transaction path"},
      {"book", "..", "Invalid transaction path"},
      {"book", "a\\b", "Invalid transaction path"},
      {"book", "a/", "Invalid transaction path"},
      {"book", "alias/x.json", "Transaction paths cannot contain symlinks"},
      {"book", "alias", "Transaction paths cannot contain symlinks"},
      {"book", "file/below", "Not a directory (os error 20)"},
      {"nobody", "a", "Unknown transaction owner"},
  };
  for (const auto& c : cases) {
    auto resolved = resolve_transaction_path(owners_, c.owner, c.path);
    // The error is read only when there is one; a path that resolves by mistake shows as
    // "(resolved)" in the failure output.
    EXPECT_EQ(resolved.ok() ? "(resolved)" : resolved.error(), c.error) << c.path;
  }
  // The root is compared with its canonical form component by component: a doubled or trailing
  // separator and a "." do not count, a ".." does.
  for (const std::string& spelled : {root().string() + "/./book", root().string() + "//book/"}) {
    TransactionOwners same{{"book", spelled}};
    EXPECT_TRUE(resolve_transaction_path(same, "book", "a").ok()) << spelled;
  }
  // This root ends at the very same folder as book_, but its spelling contains "..", which is
  // enough to refuse it.
  TransactionOwners loose{{"book", root() / "book" / ".." / "book"}};
  EXPECT_EQ(resolve_transaction_path(loose, "book", "a").error(), "Transaction owner root is not canonical");
  // Here the root itself is the link: its canonical form ends in "real" and not in "alias", so the
  // comparison fails before the path "a" matters.
  TransactionOwners through_link{{"book", book_ / "alias"}};
  EXPECT_EQ(resolve_transaction_path(through_link, "book", "a").error(),
            "Transaction owner root is not canonical");
}

TEST_F(Transaction, FileOperationsAndTheirRefusals) {
  // Depth counts across owners: "x" has one component and comes before "x/y" of another owner and
  // "x/y/z" of its own.
  EXPECT_EQ(
      directories_by_depth({{"b", "x/y/z", false, true}, {"b", "x", false, true}, {"w", "x/y", false, true}})
          .front()
          .path,
      "x");
  auto ordered =
      directories_by_depth({{"b", "a/b/c", false, true}, {"b", "a", false, true}, {"b", "a/b", false, true}});
  // Parents come before their children whatever the order of the input, which creation needs
  // because "a/b" cannot be made before "a".
  EXPECT_EQ(ordered[0].path + "," + ordered[1].path + "," + ordered[2].path, "a,a/b,a/b/c");

  fs::create_directory(txn_);
  write_text(txn_ / h("blob"), "blob");
  // The file name promises the hash of "other" but the bytes are different, so the check on
  // loading must hash the content and not rely on the name.
  write_text(txn_ / h("other"), "tampered");
  // The outer dereference opens the result, the inner one the optional content.
  EXPECT_EQ(**load_transaction_backup(txn_, h("blob")), "blob");
  // No hash stands for "no file on this side of the change", so it succeeds with an empty
  // optional. A hash whose blob cannot be found is an error instead.
  EXPECT_FALSE(load_transaction_backup(txn_, std::nullopt)->has_value());
  std::string upper = h("blob");
  for (char& c : upper) c = static_cast<char>(std::toupper(c));
  // The blob for this hash exists, but only the lowercase spelling counts as a valid hash, so the
  // failure is about the form and not about a missing file.
  EXPECT_EQ(load_transaction_backup(txn_, upper).error(), "Invalid transaction content hash");
  EXPECT_EQ(load_transaction_backup(txn_, h("gone")).error(), "Transaction backup is missing");
  EXPECT_EQ(load_transaction_backup(txn_, h("other")).error(), "Transaction backup is corrupt");

  // A slot that already exists stops the replacement before the destination is touched.
  write_text(book_ / "d.json", "old");
  write_text(book_ / ".branch-write-x", "occupied");
  EXPECT_FALSE(replace_file_through_slot(book_ / "d.json", std::string("new"), book_ / ".branch-write-x"));
  EXPECT_EQ(read_text(book_ / "d.json"), "old");
  // Replacement does not create the parent folder. In a commit, new folders have to be listed as
  // directory changes and be made before the files in them.
  EXPECT_EQ(
      replace_file_through_slot(root() / "nope" / "d.json", std::string("x"), root() / "nope" / "s").error(),
      "Transaction destination directory is missing");

  fs::create_directory(book_ / "full");
  write_text(book_ / "full" / "f", "");
  // An empty file is enough to keep the folder: removal takes an empty directory only and does not
  // delete recursively. The number is ENOTEMPTY on Linux.
  EXPECT_EQ(set_directory_presence(book_ / "full", false).error(), "Directory not empty (os error 39)");
  EXPECT_EQ(regular_directory_state(book_ / "d.json").error(), "Expected a regular directory");
  EXPECT_EQ(read_regular_file_if_present(book_ / "full").error(),
            "Expected a regular file: " + (book_ / "full").string());
  // The path is shown as text: a byte that is no UTF-8 shows as U+FFFD.
  fs::create_directory(book_ / "caf\xff");
  // The byte 0xFF never occurs in UTF-8, so that single byte becomes the three bytes EF BF BD in
  // the message, while the folder on disk keeps its raw name.
  EXPECT_EQ(read_regular_file_if_present(book_ / "caf\xff").error(),
            "Expected a regular file: " + (book_ / "caf").string() + "\xEF\xBF\xBD");

  Journal journal;
  // The folder is to be removed and its one file is deleted by this entry, because its after hash
  // is absent. All the contents are thus accounted for, and the check passes although the folder
  // is not empty yet.
  journal.entries.push_back({"book", "full/f", h(""), std::nullopt, "full/.branch-write-1"});
  journal.directories.push_back({"book", "full", true, false});
  EXPECT_TRUE(check_removed_directories(journal, owners_, RemovalMode::Commit));
  // No journal entry covers this file, so removing the folder would lose something the transaction
  // does not own and keeps no copy of.
  write_text(book_ / "full" / "mine.txt", "the author's");
  EXPECT_EQ(check_removed_directories(journal, owners_, RemovalMode::Commit).error(),
            "Directory contains an independent entry; backups retained");
}

// These journals are written by hand, and most of them are well-formed text that still must not be
// acted on. The check happens on loading, before a recovery could change a destination.
TEST_F(Transaction, JournalChecksWhenReadBack) {
  // The quotes are part of the value because it is pasted straight into the JSON text below.
  const std::string slot = "\".branch-write-67e55044-10b1-426f-9247-bb680e5fe0c8\"";
  const std::string a = h("a");
  // Write slots are required from version 3 on: version 2 loads without "temp", version 3 does
  // not. Directory changes are refused in version 1. A slot must also lie beside its destination,
  // so "sub/.branch-write-..." is invalid for the top-level path "x", even though its last
  // component is well formed. An empty error means the journal loads.
  struct Case {
    std::string journal;
    std::string error;
  } cases[] = {
      {R"({"version":4,"entries":[{"owner":"book","path":"x","temp":)" + slot + "}]}",
       "Unsupported transaction journal"},
      {R"({"version":3,"entries":[]})", "Unsupported transaction journal"},
      {R"({"version":1,"entries":[{"owner":"book","path":"x"}],"directories":[{"owner":"book","path":"d","expected":false,"present":true}]})",
       "Unsupported transaction journal"},
      {R"({"version":3,"entries":[{"owner":"book","path":"x"}]})", "Transaction write slot is missing"},
      {R"({"version":3,"entries":[{"owner":"book","path":"x","temp":)" + slot +
           R"(},{"owner":"book","path":"x","temp":)" + slot + "}]}",
       "Duplicate or recursive transaction destination"},
      {R"({"version":3,"entries":[{"owner":"book","path":"x","after":")" + h("missing") + R"(","temp":)" +
           slot + "}]}",
       "Transaction backup is missing"},
      {R"({"version":3,"entries":[{"owner":"book","path":"x","temp":"sub/.branch-write-67e55044-10b1-426f-9247-bb680e5fe0c8"}]})",
       "Invalid transaction write slot"},
      {R"({"version":3,"entries":[{"owner":"book","path":"x","temp":".branch-write-nonsense"}]})",
       "Invalid transaction write slot"},
      {R"({"version":2,"entries":[],"directories":[{"owner":"book","path":"d","expected":true,"present":true}]})",
       "Invalid or duplicate directory destination"},
      {R"({"version":2,"entries":[{"owner":"book","path":"x","after":")" + a + R"("}]})", ""},
  };
  // The transaction folder's own parent as a directory change: it contains the transaction.
  TransactionOwners with_root = owners_;
  with_root["root"] = root();
  for (const auto& c : cases) {
    fs::remove_all(txn_);
    // Just the blob of "a" is supplied, so the entry that refers to h("missing") fails while the
    // last case, which refers to h("a"), loads.
    write_pending(c.journal, {"a"});
    auto loaded = load_transaction_journal(txn_, owners_);
    EXPECT_EQ(loaded.ok() ? "" : loaded.error(), c.error) << c.journal;
  }
  fs::remove_all(txn_);
  write_pending(
      R"({"version":2,"entries":[],"directories":[{"owner":"root","path":"book","expected":true,"present":false},{"owner":"book","path":"x","expected":true,"present":false}]})",
      {});
  // Removing book is acceptable to the loader here because the transaction folder lies next to it,
  // not in it. This is the counterpart to the refusal below.
  EXPECT_TRUE(load_transaction_journal(txn_, with_root));
  // A directory change for a folder that holds the transaction folder.
  const fs::path inner_txn = book_ / ".txn";
  // With the transaction inside book, carrying out the removal of book would take away the journal
  // and the blobs that recovery depends on.
  fs::create_directory(inner_txn);
  write_text(
      inner_txn / "journal.json",
      R"({"version":2,"entries":[],"directories":[{"owner":"root","path":"book","expected":true,"present":false}]})");
  EXPECT_EQ(load_transaction_journal(inner_txn, with_root).error(),
            "Invalid or duplicate directory destination");
}

TEST_F(Transaction, CommitAppliesEveryKindOfChange) {
  write_text(book_ / "keep.json", "old keep");
  write_text(book_ / "gone.txt", "to delete");
  fs::create_directories(world_ / "old" / "deep");
  write_text(world_ / "old" / "deep" / "x", "x");
  // The third field is the hash the caller expects on disk, the fourth the new content. No hash
  // means the file must not exist yet, and no content means it is deleted. The file in old/deep is
  // deleted in the same transaction because both folders must be empty before they can go.
  auto result = commit(
      {
          {"book", "keep.json", h("old keep"), std::string("new keep")},
          {"book", "gone.txt", h("to delete"), std::nullopt},
          {"book", "made/inner/c.json", std::nullopt, std::string("same")},
          {"world", "w.json", std::nullopt, std::string("same")},
          {"world", "old/deep/x", h("x"), std::nullopt},
      },
      {{"book", "made/inner", false, true},
       {"book", "made", false, true},  // listed deepest first, still made parents first
       {"world", "old/deep", true, false},
       {"world", "old", true, false}});
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(read_text(book_ / "keep.json"), "new keep");
  EXPECT_FALSE(fs::exists(book_ / "gone.txt"));
  EXPECT_EQ(read_text(book_ / "made" / "inner" / "c.json"), "same");
  EXPECT_EQ(read_text(world_ / "w.json"), "same");
  EXPECT_FALSE(fs::exists(world_ / "old"));
  // Neither txn_ nor a ".branch-prepare-" folder is left beside the owners, so a later commit does
  // not find a pending transaction.
  EXPECT_EQ(folder_names(root()), (std::vector<std::string>{"book", "home", "world"}));
  // An exact listing also catches a write slot left behind, since slots are made in the
  // destination's own folder.
  EXPECT_EQ(folder_names(book_), (std::vector<std::string>{"keep.json", "made"}));
}

// A replaced file keeps its mode: a private book stays private after a transaction.
TEST_F(Transaction, ReplacedFilesKeepTheirMode) {
  write_text(book_ / "a.json", "old");
  // A replacement puts a new file in place of the old one, so the mode survives only if it is
  // carried over. 0600 makes a loss visible where a usual default mode would hide it.
  ASSERT_EQ(::chmod((book_ / "a.json").c_str(), 0600), 0);
  ASSERT_TRUE(commit({{"book", "a.json", h("old"), std::string("new")}}));
  EXPECT_EQ(read_text(book_ / "a.json"), "new");
  EXPECT_EQ(fs::status(book_ / "a.json").permissions() & fs::perms::mask,
            fs::perms::owner_read | fs::perms::owner_write);
}

// New files are made without writing their bytes twice, yet each stays a file of its own: two
// new files of equal content never become one, and none keeps a second name after the commit.
TEST_F(Transaction, NewFilesStandAloneAfterTheCommit) {
  // The old content here equals the new content of a and b, so one blob serves as the before side
  // of one entry and the after side of two others. It is the case where sharing a file by hard
  // link would be most tempting.
  write_text(book_ / "old.txt", "same");
  ASSERT_TRUE(commit({{"book", "a", std::nullopt, std::string("same")},
                      {"book", "b", std::nullopt, std::string("same")},
                      {"book", "c", std::nullopt, std::string("unique")},
                      {"book", "old.txt", h("same"), std::string("unique too")}}));
  for (const char* name : {"a", "b", "c", "old.txt"}) {
    SCOPED_TRACE(name);
    // A count of 2 would mean that the file still shares its storage with a blob or with another
    // destination.
    EXPECT_EQ(fs::hard_link_count(book_ / name), 1u);
  }
  // If a and b were two names of one file, this edit would change b as well.
  write_text(book_ / "a", "edited in place");
  EXPECT_EQ(read_text(book_ / "b"), "same");
  EXPECT_EQ(read_text(book_ / "c"), "unique");
  EXPECT_EQ(read_text(book_ / "old.txt"), "unique too");
}

// A transaction may carry a file of any size: what it reads back, it reads whole (a sparse file
// just past the largest asset the program otherwise reads).
TEST_F(Transaction, FilesAreReadWholeAtAnySize) {
  const fs::path large = book_ / "large.bin";
  write_text(large, "");
  // One byte past the cap is the smallest size that a read limited to the cap would refuse or cut
  // short. Extending the file fills it with zeros without writing them out.
  const std::uintmax_t size = size_cap(FileKind::Asset) + 1;
  fs::resize_file(large, size);
  auto read = read_regular_file_if_present(large);
  ASSERT_TRUE(read) << read.error();
  // The result can succeed with an empty optional when the file is absent, so both levels are
  // checked before the size is read.
  ASSERT_TRUE(read->has_value());
  EXPECT_EQ((*read)->size(), size);
}

// Each blob and the journal are flushed to the device as they are written, before publication.
TEST_F(Transaction, BlobsAndTheJournalAreFlushedBeforePublication) {
  write_text(book_ / "a.json", "old");
  // The hook is a lambda without captures, so it reaches these through static storage. They are
  // reset before use because statics keep their values if the test is run again in the same
  // process.
  static int synced_before_publication;
  static bool published;
  synced_before_publication = 0;
  published = false;
  set_storage_step_hook([](const char* step) {
    const std::string_view name = step;
    if (name == "transaction:published") published = true;
    // Flushes after publication are left out, since the write of a.json through its slot comes
    // later and would blur the count.
    if (name == "new-file:synced" && !published) ++synced_before_publication;
  });
  auto result = commit({{"book", "a.json", h("old"), std::string("new")}});
  // The hook is cleared before the first assertion that can leave the test, or it would stay
  // active for later tests in this process.
  set_storage_step_hook(nullptr);
  ASSERT_TRUE(result) << result.error();
  // The blob of the old content, the blob of the new one, and the journal.
  EXPECT_EQ(synced_before_publication, 3);
  EXPECT_EQ(read_text(book_ / "a.json"), "new");
}

TEST_F(Transaction, EqualContentsShareOneBlob) {
  commit_killed_at(
      "prepare:journal", 1,
      {{"book", "a", std::nullopt, std::string("same")}, {"book", "b", std::nullopt, std::string("same")}});
  // Killed before publication: the preparation folder holds one blob and the journal.
  std::vector<std::string> names = folder_names(root());
  // The four names are the preparation folder, "book", "home" and "world". The leading dot sorts
  // before the letters, which makes the preparation folder names[0].
  ASSERT_EQ(names.size(), 4u);
  const fs::path prepare = root() / names[0];
  EXPECT_TRUE(names[0].starts_with(".branch-prepare-"));
  EXPECT_EQ(folder_names(prepare), (std::vector<std::string>{h("same"), "journal.json"}));
  // A preparation that was never published is not a pending transaction: txn_ does not exist, so
  // recovery succeeds with nothing to do.
  EXPECT_TRUE(recover_file_transaction(txn_, owners_));  // nothing pending
}

// A function-local static lets the hook, which captures nothing, and the test share one list. It
// keeps its contents between runs, so the test clears it first.
std::vector<std::string>& recorded_steps() {
  static std::vector<std::string> steps;
  return steps;
}

// Everything the preparation writes (the before and after contents and the journal) is flushed
// file by file as it is written, before the folder is published.
TEST_F(Transaction, EachPreparedFileIsFlushedAsItIsWritten) {
  write_text(book_ / "a", "old");
  recorded_steps().clear();
  set_storage_step_hook([](const char* step) { recorded_steps().emplace_back(step); });
  auto done = commit({{"book", "a", h("old"), std::string("new")}});
  set_storage_step_hook(nullptr);
  ASSERT_TRUE(done) << done.error();
  const auto& steps = recorded_steps();
  const auto published = std::find(steps.begin(), steps.end(), "transaction:published");
  ASSERT_NE(published, steps.end());
  int created = 0;
  for (auto it = steps.begin(); it != published; ++it) {
    if (*it != "new-file:created") continue;
    ++created;
    // This guards the look at the next step: a file created as the last step before publication
    // has no flush recorded before it.
    ASSERT_NE(it + 1, published);
    // The flush must be the very next step. A total alone would also accept three files created
    // first and flushed together at the end.
    EXPECT_EQ(*(it + 1), "new-file:synced") << "prepared file " << created << " was not flushed";
  }
  EXPECT_EQ(created, 3);  // two blobs and the journal
}

TEST_F(Transaction, RefusalsBeforePublicationLeaveNoTrace) {
  write_text(book_ / "a.json", "edited by someone");
  fs::create_directory(book_ / "dir");
  write_text(book_ / "dir" / "mine.txt", "independent");
  // Each case fails on a check made before the transaction is published. "folder no-op" expects
  // and wants the same state, so it is no change at all; "folder state" claims dir is absent
  // though it exists; "independent entry" would remove a folder whose mine.txt is in no file
  // change.
  struct Case {
    const char* name;
    std::vector<FileChange> files;
    std::vector<DirectoryChange> dirs;
    const char* error;
  } cases[] = {
      {"nothing", {}, {}, "No selected changes"},
      {"canon changed",
       {{"book", "a.json", h("reviewed"), std::string("x")}},
       {},
       "Canon changed since review; compare again"},
      {"twice",
       {{"book", "n", std::nullopt, std::string("1")}, {"book", "n", std::nullopt, std::string("2")}},
       {},
       "Duplicate or recursive transaction destination"},
      {"folder no-op",
       {},
       {{"book", "dir", true, true}},
       "Directory changed since review or has an invalid destination"},
      {"folder state",
       {},
       {{"book", "dir", false, true}},
       "Directory changed since review or has an invalid destination"},
      {"independent entry",
       {},
       {{"book", "dir", true, false}},
       "Directory contains an independent entry; backups retained"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(commit(c.files, c.dirs).error(), c.error) << c.name;
    // The listing shows that a refusal leaves neither txn_ nor a preparation folder, so the next
    // case starts from the same state and is not stopped by a pending transaction.
    EXPECT_EQ(folder_names(root()), (std::vector<std::string>{"book", "home", "world"})) << c.name;
    EXPECT_EQ(read_text(book_ / "a.json"), "edited by someone");
  }
  // With the temp root as an owner, "txn/x" is a valid path that lies inside the transaction's own
  // folder, so the transaction would be writing into itself.
  TransactionOwners with_root{{"root", root()}};
  EXPECT_EQ(commit_file_transaction(txn_, with_root, {{"root", "txn/x", std::nullopt, std::string("x")}}, {})
                .error(),
            "Duplicate or recursive transaction destination");
  // The "." in the parent is enough for a refusal, although the folder exists and is the right
  // one.
  EXPECT_EQ(commit_file_transaction(root() / "." / "t2", owners_,
                                    {{"book", "n", std::nullopt, std::string("1")}}, {})
                .error(),
            "Journal parent must be canonical");
}

TEST_F(Transaction, EditBetweenPreparationAndPublicationIsNotOverwritten) {
  write_text(book_ / "a.json", "old");
  // Another writer edits the destination right after the journal is published.
  static fs::path target;
  target = book_ / "a.json";
  // The commit runs in a child, so the hook is set there and never in the test process. The child
  // ends with _exit, which skips the destructors and exit handlers inherited from the test run.
  pid_t child = ::fork();
  if (child == 0) {
    set_storage_step_hook([](const char* step) {
      if (std::string(step) == "transaction:published") write_text(target, "someone else's");
    });
    // The message has two parts: why the commit stopped, then why the recovery it tried stopped
    // too. The bytes on disk match neither h("old") nor h("new"), so recovery will not pick a
    // side. The result reaches the parent as the exit status.
    auto result = commit({{"book", "a.json", h("old"), std::string("new")}});
    ::_exit(result.error() ==
                    "Canon changed while preparing acceptance; recovery required: Recovery found an "
                    "independent edit; "
                    "backups retained"
                ? 0
                : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(read_text(book_ / "a.json"), "someone else's");
  EXPECT_TRUE(fs::exists(txn_ / "journal.json"));  // retained for the author
  // The destination is unrelated to the stuck one, yet it is refused: while the folder at txn_
  // exists, no new transaction may start and replace it.
  EXPECT_EQ(commit({{"book", "b", std::nullopt, std::string("x")}}).error(),
            "Recover the pending transaction first");
}

// The published journal is what the commit applies: a blob lost after publication stops the
// commit before any destination is touched, and the transaction stays pending for the author.
TEST_F(Transaction, TheCommitAppliesThePublishedJournalAndItsBlobs) {
  write_text(book_ / "a.json", "old");
  static fs::path blob;
  // The path lies in txn_, which exists only from publication on, so the hook can remove the blob
  // no earlier than that step.
  blob = txn_ / h("new");
  set_storage_step_hook([](const char* step) {
    if (std::string(step) == "transaction:published") fs::remove(blob);
  });
  auto result = commit({{"book", "a.json", h("old"), std::string("new")}});
  set_storage_step_hook(nullptr);
  // The same text appears twice because the recovery attempted after the failed commit loads the
  // same journal and misses the same blob.
  EXPECT_EQ(result.ok() ? "(committed)" : result.error(),
            "Transaction backup is missing; recovery required: Transaction backup is missing");
  EXPECT_EQ(read_text(book_ / "a.json"), "old");
  EXPECT_EQ(folder_names(book_), (std::vector<std::string>{"a.json"}));
  EXPECT_TRUE(fs::exists(txn_ / "journal.json"));
}

// Once "committed" is down the transaction is committed: a later failure (here the folder is
// taken away, so its flush and its retirement fail) is reported as it is, never followed by a
// recovery. A new file is written through its slot, not made a second name of its blob.
TEST_F(Transaction, AFailureAfterTheCommitMarkerIsNotRecovered) {
  write_text(book_ / "a.json", "old");
  static fs::path transaction, moved, made;
  static std::uintmax_t links_at_commit;
  transaction = txn_;
  moved = root() / "moved";
  made = book_ / "b.json";
  links_at_commit = 0;
  set_storage_step_hook([](const char* step) {
    if (std::string(step) != "commit:committed") return;
    // The count is taken while the blob still exists. Once the transaction folder is removed, a
    // destination linked to its blob would drop back to one name and the difference could no
    // longer be seen.
    links_at_commit = fs::hard_link_count(made);
    fs::rename(transaction, moved);
  });
  auto result = commit({{"book", "a.json", h("old"), std::string("new")},
                        {"book", "b.json", std::nullopt, std::string("unique")}});
  set_storage_step_hook(nullptr);
  ASSERT_FALSE(result);
  // The plain system error has no "recovery required" part, unlike failures before the marker.
  // Rolling back here would undo changes that already count as committed.
  EXPECT_EQ(result.error(), "No such file or directory (os error 2)");
  EXPECT_EQ(read_text(book_ / "a.json"), "new");
  EXPECT_EQ(read_text(book_ / "b.json"), "unique");
  EXPECT_EQ(links_at_commit, 1u);
  // The marker moved along with the folder. Its whole content is the single character 1, without a
  // line break.
  EXPECT_EQ(read_text(moved / "committed"), "1");
}

// Owner roots are checked at every use: a root swapped for a link while the entries are applied
// stops the commit at the next path of that owner.
TEST_F(Transaction, AnOwnerRootSwappedForALinkMidCommitIsRefused) {
  write_text(book_ / "a.json", "A0");
  write_text(book_ / "b.json", "B0");
  static fs::path root_folder, real;
  static bool swapped;
  root_folder = book_;
  real = root() / "real-book";
  swapped = false;
  set_storage_step_hook([](const char* step) {
    // The swap happens once, after the first destination was replaced. Without the flag, a later
    // rename step would try to move the root a second time.
    if (swapped || std::string(step) != "slot:renamed") return;
    swapped = true;
    fs::rename(root_folder, real);
    // The link leads to the same files, so writes through the old path would still work. The
    // commit has to notice the changed root itself, not a missing file.
    fs::create_directory_symlink(real, root_folder);
  });
  auto result = commit(
      {{"book", "a.json", h("A0"), std::string("A1")}, {"book", "b.json", h("B0"), std::string("B1")}});
  set_storage_step_hook(nullptr);
  ASSERT_TRUE(swapped);
  ASSERT_FALSE(result);
  // Only the start is compared, as what follows is the outcome of the recovery attempt.
  EXPECT_TRUE(result.error().starts_with("Transaction owner root is not canonical; recovery required: "))
      << result.error();
  EXPECT_EQ(read_text(real / "b.json"), "B0");
  EXPECT_TRUE(fs::exists(txn_ / "journal.json"));
}

TEST_F(Transaction, RecoveryBeforeAndAfterTheCommitMarker) {
  write_text(book_ / "a.json", "A0");
  // One replaced file and one new file in a new folder, so a rollback has to restore content,
  // delete a file and remove a directory.
  const std::vector<FileChange> files{{"book", "a.json", h("A0"), std::string("A1")},
                                      {"book", "new/b.json", std::nullopt, std::string("B1")}};
  const std::vector<DirectoryChange> dirs{{"book", "new", false, true}};
  // The marker decides the direction: every stop before "commit:committed" rolls back to A0, even
  // "commit:committing" with both files already in place, and a stop at the marker keeps A1 and
  // B1. "slot:renamed" 1 and 2 are the replacement of a.json and the creation of new/b.json.
  struct Case {
    const char* step;
    int nth;
    bool committed;
  } cases[] = {
      {"transaction:published", 1, false}, {"folder:created", 1, false}, {"slot:half-written", 1, false},
      {"slot:renamed", 1, false},          {"slot:renamed", 2, false},   {"commit:committing", 1, false},
      {"commit:committed", 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.step) + " #" + std::to_string(c.nth));
    commit_killed_at(c.step, c.nth, files, dirs);
    ASSERT_TRUE(fs::exists(txn_));
    auto recovered = recover_file_transaction(txn_, owners_);
    ASSERT_TRUE(recovered) << recovered.error();
    // After either outcome the transaction folder must be gone, or the next case could not start
    // its commit.
    EXPECT_FALSE(fs::exists(txn_));
    if (c.committed) {
      EXPECT_EQ(read_text(book_ / "a.json"), "A1");
      EXPECT_EQ(read_text(book_ / "new" / "b.json"), "B1");
      // Back to the start for the next case.
      ASSERT_TRUE(commit(
          {{"book", "a.json", h("A1"), std::string("A0")}, {"book", "new/b.json", h("B1"), std::nullopt}},
          {{"book", "new", true, false}}));
    }
    // Reached by both kinds of case: directly after a rollback, or after the reverse commit above.
    // The exact listing also shows that no slot and no folder "new" remain.
    EXPECT_EQ(read_text(book_ / "a.json"), "A0");
    EXPECT_EQ(folder_names(book_), std::vector<std::string>{"a.json"});
  }
}

TEST_F(Transaction, RecoveryRefusesWhatItCannotAccountFor) {
  write_text(book_ / "a.json", "A0");
  write_text(book_ / "b.json", "B0");
  // The first new content is long so that a cut-off write of it can be imitated: "A1 lon" is its
  // first six bytes, while "A1 lox" differs in the sixth.
  const std::vector<FileChange> files{{"book", "a.json", h("A0"), std::string("A1 longer content")},
                                      {"book", "b.json", h("B0"), std::string("B1")},
                                      {"book", "dir/c.json", std::nullopt, std::string("C1")}};
  const std::vector<DirectoryChange> dirs{{"book", "dir", false, true}};
  // The tamper step runs between the kill and the recovery. A slot holding the start of the after
  // content, even an empty one, can be the transaction's own interrupted write and is discarded;
  // any other text is kept as someone's edit. The missing blob belongs to b.json, which was not
  // replaced yet, and still stops the whole recovery.
  struct Case {
    const char* name;
    std::function<void()> tamper;
    const char* error;  // nullptr: recovery succeeds and rolls back
  } cases[] = {
      {"untouched", [] {}, nullptr},
      {"slot holds the start of the after content", [&] { write_text(book_ / "SLOT", "A1 lon"); }, nullptr},
      {"empty slot", [&] { write_text(book_ / "SLOT", ""); }, nullptr},
      {"slot holds other text", [&] { write_text(book_ / "SLOT", "A1 lox"); },
       "Write slot contains an independent edit; backups retained"},
      {"destination edited", [&] { write_text(book_ / "b.json", "B edited"); },
       "Recovery found an independent edit; backups retained"},
      {"destination deleted by the user", [&] { fs::remove(book_ / "b.json"); },
       "Recovery found an independent edit; backups retained"},
      {"author's file in a created folder", [&] { write_text(book_ / "dir" / "notes.txt", "mine"); },
       "Directory contains an independent entry; backups retained"},
      {"commit marker with a line break", [&] { write_text(txn_ / "committed", "1\n"); },
       "Invalid transaction commit marker"},
      {"blob gone", [&] { fs::remove(txn_ / h("B1")); }, "Transaction backup is missing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Stopped after the first destination was replaced and the folder made.
    commit_killed_at("slot:renamed", 1, files, dirs);
    // The slot name of the first entry, from the journal.
    auto journal = load_transaction_journal(txn_, owners_);
    ASSERT_TRUE(journal) << journal.error();
    // The slot path in the journal is relative to the owner's root, and its name is not known
    // beforehand, so it can be had only by loading the pending journal.
    const fs::path slot = book_ / *journal->entries[0].temp;
    c.tamper();
    // Cases write to the placeholder name "SLOT", and the file is moved here to the slot's real
    // name. Cases that do not touch the slot skip this.
    if (fs::exists(book_ / "SLOT")) fs::rename(book_ / "SLOT", slot);
    // Taken after the tampering, so that it holds the user's change too and a refused recovery can
    // be compared with exactly that state.
    auto listing = folder_names(book_);
    auto recovered = recover_file_transaction(txn_, owners_);
    if (c.error == nullptr) {
      ASSERT_TRUE(recovered) << recovered.error();
      EXPECT_EQ(read_text(book_ / "a.json"), "A0");
      EXPECT_EQ(read_text(book_ / "b.json"), "B0");
      EXPECT_EQ(folder_names(book_), (std::vector<std::string>{"a.json", "b.json"}));
    } else {
      EXPECT_EQ(recovered.ok() ? "(recovered)" : recovered.error(), c.error);
      EXPECT_EQ(folder_names(book_), listing);  // nothing changed
      EXPECT_TRUE(fs::exists(txn_ / "journal.json"));
    }
    // Reset for the next case.
    std::error_code ignored;
    // The overload with an error code does not throw. Refused cases leave txn_ behind and
    // successful ones have already removed it, and both must end without it.
    fs::remove_all(txn_, ignored);
    for (const auto& name : folder_names(book_)) fs::remove_all(book_ / name);
    write_text(book_ / "a.json", "A0");
    write_text(book_ / "b.json", "B0");
  }
}

TEST_F(Transaction, RecoveryOfDeletionsAndOfFilesTheUserRemoved) {
  write_text(book_ / "old.txt", "to delete");
  // The kill comes after old.txt was deleted, so its content survives only as the before blob, and
  // recovery has to bring it back from there.
  commit_killed_at("slot:deleted", 1,
                   {{"book", "old.txt", h("to delete"), std::nullopt},
                    {"book", "made.txt", std::nullopt, std::string("m")}});
  EXPECT_FALSE(fs::exists(book_ / "old.txt"));
  ASSERT_TRUE(recover_file_transaction(txn_, owners_));
  EXPECT_EQ(read_text(book_ / "old.txt"), "to delete");

  // A file the transaction created and the user has since deleted stays deleted.
  commit_killed_at("slot:renamed", 1,
                   {{"book", "made.txt", std::nullopt, std::string("m")},
                    {"book", "other.txt", std::nullopt, std::string("o")}});
  ASSERT_EQ(read_text(book_ / "made.txt"), "m");
  // The file did not exist before the transaction, so its absence already equals the state a
  // rollback aims for. That differs from b.json in the previous test, which existed before: its
  // disappearance counts as an independent edit.
  fs::remove(book_ / "made.txt");
  ASSERT_TRUE(recover_file_transaction(txn_, owners_));
  EXPECT_EQ(folder_names(book_), std::vector<std::string>{"old.txt"});
}

TEST_F(Transaction, StoreGatesRefuseJournalsOutsideTheirScope) {
  write_text(book_ / "a.json", "A0");
  // Every call gives a journal that is stopped just before the marker, with its file already
  // written. Clearing txn_ drops a journal refused earlier without undoing its changes, so the
  // paths differ from call to call: a second "x1.json" would find the file in place although the
  // change expects none.
  auto pending_with = [&](const std::string& owner, const std::string& path,
                          const std::vector<DirectoryChange>& dirs) {
    fs::remove_all(txn_);
    // "project" and "book" name the same folder, which shows that the gates judge the owner name
    // in the journal and not just where the path ends up.
    owners_["project"] = book_;
    fs::create_directories(book_ / "Companion");
    fs::create_directories(book_ / "CompanionOther");
    commit_killed_at("commit:committing", 1, {{owner, path, std::nullopt, std::string("x")}}, dirs);
  };
  const char* unrelated = "The recovery journal contains an unrelated destination; backups retained.";
  pending_with("book", "x1.json", {});
  EXPECT_EQ(recover_file_transaction_suggestions(txn_, owners_, "book.json").error(), unrelated);
  // The file is the very one passed to the gate below, so the directory change alone makes this
  // journal unrelated.
  pending_with("project", "x2.json", {{"project", "newdir", false, true}});
  EXPECT_EQ(recover_file_transaction_suggestions(txn_, owners_, "x2.json").error(), unrelated);
  pending_with("project", "suggestions.json", {});
  // Under the owner "project", suggestions.json is accepted although the call names book.json.
  EXPECT_TRUE(recover_file_transaction_suggestions(txn_, owners_, "book.json"));
  // The file had been written before the kill; its absence shows that the accepted journal was
  // really rolled back.
  EXPECT_FALSE(fs::exists(book_ / "suggestions.json"));

  const char* other_project =
      "The recovery journal contains a different project. No files were changed; retain the journal for "
      "inspection.";
  // "CompanionOther" begins with the letters of "Companion", so a comparison of leading text
  // without a separator would let this path through.
  pending_with("book", "CompanionOther/x.json", {});
  EXPECT_EQ(recover_file_transaction_companion(txn_, owners_, "book", "Companion").error(), other_project);
  pending_with("book", "Companion/x.json", {});
  EXPECT_TRUE(recover_file_transaction_companion(txn_, owners_, "book", "Companion"));

  pending_with("world", "w1.json", {});
  EXPECT_EQ(
      recover_file_transaction_series_transfer(txn_, owners_, "Dest", "Dest/", "series.json", true).error(),
      unrelated);
  // The same folder as "world", now under the name this gate accepts: w1.json was refused above
  // for its owner, and Dest/w2.json passes.
  owners_["destination"] = world_;
  fs::create_directories(world_ / "Dest");
  pending_with("destination", "Dest/w2.json", {});
  EXPECT_TRUE(recover_file_transaction_series_transfer(txn_, owners_, "Dest", "Dest/", "series.json", false));
  EXPECT_TRUE(recover_file_transaction_suggestions(root() / "none", owners_, "x"));  // nothing pending
}

}  // namespace
}  // namespace sorvel::persistence
