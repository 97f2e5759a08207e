/*
 * Exercises the replacing of a file through a temporary: write_file_atomically in one call, and
 * StagedReplace in its steps begin, write and commit. Most tests compare the destination's content
 * and the folder's list of names afterwards, so a half-made change or a forgotten temporary shows.
 * Failures are provoked with real disk conditions, such as a size limit, a locked folder or a
 * folder moved by the storage step hook.
 */
#include "src/persistence/files/writes/atomic_write.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>

#include "src/persistence/files/file_system.hpp"
#include "tests/persistence/temp_folder.hpp"

namespace sorvel::persistence {
namespace {

namespace fs = std::filesystem;
using testing::folder_names;
using testing::read_text;
using testing::write_text;

class AtomicWrite : public testing::TempFolderTest {};

TEST_F(AtomicWrite, CreatesReplacesAndWritesEmptyContent) {
  const fs::path target = root() / "doc.json";
  ASSERT_TRUE(write_file_atomically(target, "first"));
  EXPECT_EQ(read_text(target), "first");
  // The explicit length 7 keeps the zero byte and what follows; built from the literal alone, the
  // string would end after "sec".
  ASSERT_TRUE(write_file_atomically(target, std::string("sec\0ond", 7)));
  EXPECT_EQ(read_text(target), std::string("sec\0ond", 7));
  ASSERT_TRUE(write_file_atomically(target, ""));
  EXPECT_TRUE(fs::exists(target));
  EXPECT_EQ(fs::file_size(target), 0u);
  // The whole list is compared, so a leftover temporary would appear as an extra name. "home" is
  // not made by this test; it comes with the fixture's folder.
  EXPECT_EQ(folder_names(root()), (std::vector<std::string>{"doc.json", "home"}));
}

TEST_F(AtomicWrite, BareFileNameIsWrittenInTheCurrentFolder) {
  const fs::path previous = fs::current_path();
  ASSERT_EQ(::chdir(root().c_str()), 0);
  auto written = write_file_atomically("bare.txt", "here");
  // The current folder belongs to the whole process, so it is put back before any assertion can
  // leave the test.
  fs::current_path(previous);
  ASSERT_TRUE(written) << written.error();
  EXPECT_EQ(read_text(root() / "bare.txt"), "here");
  EXPECT_EQ(folder_names(root()), (std::vector<std::string>{"bare.txt", "home"}));
}

// The parent_path of "/" is "/" itself, not empty, so a check for an empty parent alone would let
// the second path through.
TEST_F(AtomicWrite, PathsWithoutParentAreRefused) {
  EXPECT_EQ(write_file_atomically("", "x").error(), "Missing destination folder");
  EXPECT_EQ(write_file_atomically("/", "x").error(), "Missing destination folder");
}

// Every failure leaves the old destination whole and no temporary behind.
TEST_F(AtomicWrite, FailuresLeaveOldContentAndNoTemporary) {
  struct Case {
    const char* name;
    std::function<fs::path(const fs::path&)> prepare;  // returns the destination
    const char* error;
  };
  // In the last case neither "not" nor "yet" exists, so the marker has to be looked for upwards
  // through missing folders, and its error must win over "No such file or directory". One marker
  // is a folder and the other a plain file.
  const Case cases[] = {
      {"missing folder", [](const fs::path& dir) { return dir / "absent" / "doc.json"; },
       "No such file or directory (os error 2)"},
      {"destination is a folder",
       [](const fs::path& dir) {
         fs::create_directory(dir / "doc.json");
         write_text(dir / "doc.json" / "inside", "kept");
         return dir / "doc.json";
       },
       "Is a directory (os error 21)"},
      {"pending manuscript import",
       [](const fs::path& dir) {
         fs::create_directory(dir / "Book.bookproj");
         write_text(dir / "Book.bookproj" / "book.json", "old");
         fs::create_directory(dir / "Book.bookproj" / ".manuscript-import-transaction");
         return dir / "Book.bookproj" / "book.json";
       },
       "Reopen this book to finish its pending manuscript image recovery before editing."},
      {"pending marker above a missing subfolder",
       [](const fs::path& dir) {
         fs::create_directory(dir / "World");
         write_text(dir / "World" / ".world-import-transaction", "");
         return dir / "World" / "not" / "yet" / "there.json";
       },
       "Reopen this World to finish its pending import recovery before editing."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = root() / c.name;
    fs::create_directory(dir);
    const fs::path target = c.prepare(dir);
    const bool existed = fs::is_regular_file(target);
    const std::string before = existed ? read_text(target) : "";
    // Taken after prepare, which itself creates entries, so the later comparison shows only what
    // the write did.
    const auto names_before = folder_names(dir);
    auto result = write_file_atomically(target, "new content");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), c.error);
    EXPECT_EQ(folder_names(dir), names_before);
    if (existed) {
      EXPECT_EQ(read_text(target), before);
    }
    if (fs::is_directory(target)) {
      EXPECT_EQ(read_text(target / "inside"), "kept");
    }
  }
}

TEST_F(AtomicWrite, WriteFailureRemovesTheTemporary) {
  // A file size limit makes the write itself fail (EFBIG) after the temporary exists.
  const fs::path target = root() / "big.bin";
  write_text(target, "old");
  // The limit and the ignored signal would otherwise stay in force for the whole test process. The
  // child ends with _exit, so it never returns into the test runner, and reports its verdict as
  // exit code 0 or 1.
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // By default SIGXFSZ ends the process; ignored, it lets the write return EFBIG. The 4096 bytes
    // asked for exceed the limit of 1024.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{1024, 1024};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    auto result = write_file_atomically(target, std::string(4096, 'x'));
    ::_exit(!result && result.error() == "File too large (os error 27)" ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(read_text(target), "old");
  EXPECT_EQ(folder_names(root()), (std::vector<std::string>{"big.bin", "home"}));
}

// The rename is the commit point: a folder flush that fails after it (here the folder was moved
// away under the writer) does not turn a write whose content is in place into an error.
TEST_F(AtomicWrite, AFailedFolderFlushAfterTheRenameIsNoError) {
  // The hook is a plain function pointer, so its lambda can capture nothing; static variables are
  // how it reaches the two paths.
  static fs::path folder, moved;
  folder = root() / "docs";
  moved = root() / "moved";
  fs::create_directory(folder);
  write_text(folder / "doc.json", "old");
  set_storage_step_hook([](const char* step) {
    if (std::string(step) == "atomic:renamed") fs::rename(folder, moved);
  });
  auto written = write_file_atomically(folder / "doc.json", "new");
  // The hook is shared by all storage work, so it is cleared before anything else writes.
  set_storage_step_hook(nullptr);
  EXPECT_TRUE(written) << written.error();
  EXPECT_EQ(read_text(moved / "doc.json"), "new");
  EXPECT_EQ(folder_names(moved), (std::vector<std::string>{"doc.json"}));
}

// A staged replace touches the destination only at its commit: dropped before it (written or
// not), it leaves the old content and no temporary; committed, it takes the old file's mode.
TEST_F(AtomicWrite, StagedReplaceChangesTheDestinationOnlyAtItsCommit) {
  const fs::path target = root() / "doc.json";
  write_text(target, "old");
  // This is mode 0640, set explicitly so that the check at the end does not depend on the umask.
  const fs::perms mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
  fs::permissions(target, mode, fs::perm_options::replace);
  // Each round lets the staged object go out of scope without a commit, once before and once after
  // its write.
  for (bool written : {false, true}) {
    auto staged = StagedReplace::begin(target);
    ASSERT_TRUE(staged) << staged.error();
    if (written) {
      ASSERT_TRUE(staged->write("dropped"));
    }
  }
  EXPECT_EQ(read_text(target), "old");
  EXPECT_EQ(folder_names(root()), (std::vector<std::string>{"doc.json", "home"}));

  auto staged = StagedReplace::begin(target);
  ASSERT_TRUE(staged);
  // A commit with nothing written is refused, as it would otherwise replace the old file with an
  // empty one. The refusal does not spend the object: the write and commit after it succeed.
  EXPECT_EQ(staged->commit().error(), "The new content was not written");
  ASSERT_TRUE(staged->write("new"));
  EXPECT_EQ(read_text(target), "old");
  ASSERT_TRUE(staged->commit());
  EXPECT_EQ(read_text(target), "new");
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, mode);
  EXPECT_EQ(folder_names(root()), (std::vector<std::string>{"doc.json", "home"}));
  // The length 3 keeps the zero byte in the name. System calls would end the path there and act on
  // "a" instead, so begin must refuse it.
  EXPECT_FALSE(StagedReplace::begin(root() / std::string("a\0b", 3)));
}

TEST_F(AtomicWrite, UnwritableFolderFailsWithoutCreatingAnything) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  const fs::path dir = root() / "locked";
  fs::create_directory(dir);
  write_text(dir / "doc.json", "old");
  // The folder can be read and entered but takes no new entries. doc.json itself stays writable,
  // so the failure also shows that the writer does not fall back to overwriting it in place.
  fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
  auto result = write_file_atomically(dir / "doc.json", "new");
  // Write access returns before the assertions, so the fixture can clear the folder even if one of
  // them ends the test.
  fs::permissions(dir, fs::perms::owner_all);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "Permission denied (os error 13)");
  EXPECT_EQ(read_text(dir / "doc.json"), "old");
  EXPECT_EQ(folder_names(dir), std::vector<std::string>{"doc.json"});
}

}  // namespace
}  // namespace sorvel::persistence
