// The file layer against hostile files: FIFOs, devices, links, sparse giants, NUL bytes, kept
// modes, failed copies and the leftovers of crashed writes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <map>

#include "src/persistence/files/folder_walks.hpp"
#include "src/persistence/files/path_checks.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/files/writes/atomic_copy.hpp"
#include "src/persistence/files/writes/atomic_write.hpp"
#include "tests/persistence/child_process.hpp"
#include "tests/persistence/temp_folder.hpp"

namespace sorvel::persistence {
namespace {

namespace fs = std::filesystem;
using testing::folder_names;
using testing::read_text;
using testing::write_text;

class FileLayer : public testing::TempFolderTest {
 protected:
  std::string quoted(const fs::path& path) { return "“" + path.string() + "”"; }
};

// Each hostile entry is refused at once with a sentence that names it; none is read.
TEST_F(FileLayer, ReadsRefuseWhatIsNotARegularFileWithinItsCap) {
  const fs::path fifo = root() / "book.json";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const fs::path to_zero = root() / "zero.json";
  fs::create_symlink("/dev/zero", to_zero);
  const fs::path giant = root() / "giant.json";
  write_text(giant, "");
  fs::resize_file(giant, 2ull * 1024 * 1024 * 1024);  // sparse: no disk used
  write_text(root() / "real.txt", "words");
  fs::create_symlink(root() / "real.txt", root() / "link.txt");

  const std::string not_regular = " is not a regular file, so Sorvel will not read it.";
  EXPECT_EQ(read_file(fifo, FileKind::Book).error(), quoted(fifo) + not_regular);
  EXPECT_EQ(read_file("/dev/zero", FileKind::Text, Links::Follow).error(), quoted("/dev/zero") + not_regular);
  EXPECT_EQ(read_file(to_zero, FileKind::Text, Links::Follow).error(), quoted(to_zero) + not_regular);
  EXPECT_EQ(read_file(giant, FileKind::Book).error(),
            quoted(giant) + " is larger than the 256 MB that Sorvel reads for a book file.");
  EXPECT_EQ(read_file(root() / "link.txt", FileKind::Text).error(),
            quoted(root() / "link.txt") + " is a symbolic link, which Sorvel does not follow here.");
  EXPECT_EQ(*read_file(root() / "link.txt", FileKind::Text, Links::Follow), "words");
  EXPECT_FALSE(read_file_if_present(root() / "absent.json", FileKind::Record)->has_value());
  EXPECT_EQ(read_file(root() / "absent.json", FileKind::Record).error(),
            "No such file or directory (os error 2)");
}

// A file that grew past its cap after it was measured is refused having read one byte beyond the
// cap, not a whole buffer more.
TEST_F(FileLayer, AFileGrownPastItsCapIsReadOneByteBeyondIt) {
  const fs::path grown = root() / "grown.json";
  write_text(grown, std::string(100'000, 'x'));
  for (const std::uint64_t cap : {10u, 70'000u}) {
    OpenOutcome opened = open_for_reading(grown, Links::Refuse, UINT64_MAX);
    ASSERT_EQ(opened.problem, OpenProblem::None);
    auto bytes = read_open_file(opened.file, grown, FileKind::Record, cap);
    EXPECT_EQ(bytes ? std::string("read") : bytes.error(), too_large_text(grown, FileKind::Record));
    EXPECT_EQ(::lseek(opened.file.fd(), 0, SEEK_CUR), static_cast<off_t>(cap + 1)) << cap;
  }
  OpenOutcome exact = open_for_reading(grown, Links::Refuse, UINT64_MAX);
  auto whole = read_open_file(exact.file, grown, FileKind::Record, 100'000);
  ASSERT_TRUE(whole) << whole.error();
  EXPECT_EQ(whole->size(), 100'000u);
}

TEST_F(FileLayer, NulBytesAreRefusedWithASentence) {
  const std::string name("a.png\0.jpg", 10);
  EXPECT_EQ(nul_refusal_text("file name", name),
            "The file name “a.png\\0.jpg” holds a NUL byte, which no file or folder name may contain.");
  write_text(root() / "a.png", "picture");
  const fs::path with_nul = root() / name;
  EXPECT_FALSE(read_file(with_nul, FileKind::Asset).ok());
  EXPECT_FALSE(write_file_atomically(with_nul, "x").ok());
  EXPECT_FALSE(link_metadata(with_nul).ok());
  EXPECT_FALSE(copy_file_atomically(root() / "a.png", root() / ("b.png" + std::string(1, '\0')),
                                    FileKind::Asset, Links::Refuse)
                   .ok());
  EXPECT_EQ(read_text(root() / "a.png"), "picture");
  EXPECT_EQ(folder_names(root()), (std::vector<std::string>{"a.png", "home"}));
}

TEST_F(FileLayer, WalksNeitherFollowLinksNorHideWhatEntriesAre) {
  fs::create_directories(root() / "outside");
  write_text(root() / "outside/secret.ttf", "secret");
  fs::create_directories(root() / "fonts");
  write_text(root() / "fonts/Own.ttf", "own");
  fs::create_symlink(root() / "outside/secret.ttf", root() / "fonts/Linked.ttf");
  ASSERT_EQ(::mkfifo((root() / "fonts/Pipe.ttf").c_str(), 0600), 0);
  auto entries = list_folder(root() / "fonts");
  ASSERT_TRUE(entries.ok()) << entries.error();
  std::map<std::string, EntryType> seen;
  for (const FolderEntry& entry : *entries) seen[entry.name] = entry.type;
  EXPECT_EQ(seen, (std::map<std::string, EntryType>{{"Own.ttf", EntryType::File},
                                                    {"Linked.ttf", EntryType::Link},
                                                    {"Pipe.ttf", EntryType::Other}}));

  fs::create_directory_symlink(root() / "outside", root() / "linked-fonts");
  // A trailing "/" or "/." makes the system resolve the link; the walk still refuses it.
  for (const char* name : {"linked-fonts", "linked-fonts/", "linked-fonts//", "linked-fonts/.",
                           "linked-fonts/./", "linked-fonts/././/."}) {
    EXPECT_EQ(list_folder(root() / name).error(),
              quoted(root() / "linked-fonts") + " is a symbolic link, which Sorvel does not follow here.")
        << name;
    EXPECT_TRUE(S_ISLNK((*link_metadata(root() / name))->st_mode)) << name;
  }
  EXPECT_TRUE(list_folder(root() / "absent")->empty());

  // Listed by the beginning of their names: the same entries, the others left out.
  auto named = list_folder_entries_named(root() / "fonts", "P");
  ASSERT_TRUE(named.ok()) << named.error();
  ASSERT_EQ(named->size(), 1u);
  EXPECT_EQ((*named)[0].name, "Pipe.ttf");
  EXPECT_EQ((*named)[0].type, EntryType::Other);
  EXPECT_EQ(list_folder_entries_named(root() / "fonts", "").value().size(), 3u);
  EXPECT_FALSE(list_folder_entries_named(root() / "linked-fonts", "P").ok());

  // A listing asked for its first few stops there, whatever the folder holds.
  fs::create_directory(root() / "many");
  for (int i = 0; i < 20; ++i) write_text(root() / "many" / ("n" + std::to_string(i)), "x");
  auto first = list_folder_first(root() / "many", 5);
  ASSERT_TRUE(first.ok()) << first.error();
  EXPECT_EQ(first->size(), 5u);
  EXPECT_EQ(list_folder_first(root() / "many", 50).value().size(), 20u);
  EXPECT_FALSE(list_folder_first(root() / "linked-fonts", 5).ok());
}

// The folders a run made, and only those, go again when they are still empty.
TEST_F(FileLayer, FoldersMadeForARunAreTakenAwayWhenLeftEmpty) {
  fs::create_directory(root() / "there");
  auto made = make_folders_noting(root() / "there" / "new" / ".." / "new" / "kindle");
  ASSERT_TRUE(made) << made.error();
  EXPECT_EQ(*made, (std::vector<fs::path>{root() / "there/new", root() / "there/new/../new/kindle"}));
  write_text(root() / "there" / "new" / "kept.txt", "x");
  remove_folders_left_empty(*made);
  EXPECT_EQ(folder_names(root() / "there"), std::vector<std::string>{"new"});
  EXPECT_EQ(folder_names(root() / "there" / "new"), std::vector<std::string>{"kept.txt"});

  write_text(root() / "file", "x");
  EXPECT_FALSE(make_folders_noting(root() / "file" / "b"));
  auto again = make_folders_noting(root() / "there");
  ASSERT_TRUE(again);
  EXPECT_TRUE(again->empty());
}

TEST_F(FileLayer, TheAtomicWriterKeepsTheModeOfTheFileItReplaces) {
  const fs::path secret = root() / "book.json";
  write_text(secret, "old");
  ASSERT_EQ(::chmod(secret.c_str(), 0600), 0);
  ASSERT_TRUE(write_file_atomically(secret, "new"));
  struct stat info {};
  ASSERT_EQ(::stat(secret.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  EXPECT_EQ(read_text(secret), "new");
  ASSERT_EQ(::chmod(secret.c_str(), 0640), 0);
  ASSERT_TRUE(write_file_atomically(secret, "newer"));
  ASSERT_EQ(::stat(secret.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
}

// A copy that fails leaves nothing at its destination and no temporary beside it.
TEST_F(FileLayer, FailedCopiesLeaveNothingBehind) {
  fs::create_directories(root() / "assets");
  ASSERT_EQ(::mkfifo((root() / "pipe.png").c_str(), 0600), 0);
  write_text(root() / "fine.png", "png");
  write_text(root() / "assets/taken.png", "keep");

  EXPECT_FALSE(
      copy_file_atomically(root() / "pipe.png", root() / "assets/a.png", FileKind::Asset, Links::Follow));
  EXPECT_FALSE(copy_file_atomically("/dev/zero", root() / "assets/b.png", FileKind::Asset, Links::Follow));
  EXPECT_FALSE(
      copy_file_atomically(root() / "fine.png", root() / "assets/taken.png", FileKind::Asset, Links::Follow));
  EXPECT_EQ(read_text(root() / "assets/taken.png"), "keep");
  EXPECT_EQ(folder_names(root() / "assets"), (std::vector<std::string>{"taken.png"}));

  ASSERT_TRUE(
      copy_file_atomically(root() / "fine.png", root() / "assets/fine.png", FileKind::Asset, Links::Follow));
  EXPECT_EQ(read_text(root() / "assets/fine.png"), "png");
  EXPECT_EQ(folder_names(root() / "assets"), (std::vector<std::string>{"fine.png", "taken.png"}));
}

// A copy streams the file, so no read cap of its kind applies: a font past the 16 MB read for a
// font file is copied whole.
TEST_F(FileLayer, CopiesAreNotCappedByTheReadLimitOfTheirKind) {
  fs::create_directories(root() / "assets");
  write_text(root() / "giant.ttf", "");
  fs::resize_file(root() / "giant.ttf", 17u * 1024 * 1024);
  auto copied = copy_file_atomically(root() / "giant.ttf", root() / "assets/c.ttf", FileKind::Font, Links::Follow);
  ASSERT_TRUE(copied) << copied.error();
  EXPECT_EQ(fs::file_size(root() / "assets/c.ttf"), 17u * 1024 * 1024);
}

// A copy killed at any step leaves the destination absent or whole, never a part of it; what a
// kill leaves is at most a temporary of the writer's own form beside it.
TEST_F(FileLayer, ACopyKilledAtAnyStepLeavesNoPartialFile) {
  fs::create_directories(root() / "assets");
  const std::string picture(3 << 20, 'p');
  write_text(root() / "picture.png", picture);
  const fs::path destination = root() / "assets/picture.png";
  auto copy = [&] {
    return copy_file_atomically(root() / "picture.png", destination, FileKind::Asset, Links::Follow).ok();
  };
  const int steps = testing::count_steps(copy);
  ASSERT_EQ(steps, 3);
  for (int nth = 1; nth <= steps; ++nth) {
    fs::remove(destination);
    for (const auto& entry : fs::directory_iterator(root() / "assets")) fs::remove(entry.path());
    const testing::ChildOutcome outcome = testing::run_killed_at(nth, nullptr, copy);
    ASSERT_TRUE(outcome.killed) << nth;
    if (fs::exists(destination)) {
      EXPECT_EQ(read_text(destination), picture) << nth;
    }
    for (const auto& entry : fs::directory_iterator(root() / "assets")) {
      const std::string name = entry.path().filename();
      EXPECT_TRUE(name == "picture.png" || is_write_temporary_name(name)) << name;
    }
  }
}

}  // namespace
}  // namespace sorvel::persistence
