// The reading of a World file in one piece gives what the ordinary reading gives: the same bytes,
// the same refusals.
#include "src/persistence/world/store/world_text_read.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "src/persistence/files/reads/file_reads.hpp"
#include "tests/persistence/projects/project_fixture.hpp"

namespace sorvel::persistence::testing {
namespace {

namespace fs = std::filesystem;

class WorldTextReadTest : public TempFolderTest {};

TEST_F(WorldTextReadTest, GivesTheBytesAndRefusalsOfTheOrdinaryReading) {
  std::string large(std::size_t{9} << 20, 'a');  // read in pieces
  for (std::size_t i = 0; i < large.size(); i += 4093) large[i] = static_cast<char>('0' + i % 10);
  const fs::path small_file = root() / "small.json", large_file = root() / "large.json",
                 fifo = root() / "fifo.json", missing = root() / "missing.json", over = root() / "over.json";
  write_text(small_file, R"({"id":"w"})");
  write_text(large_file, large);
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  write_text(over, "");
  fs::resize_file(over, size_cap(FileKind::Record) + 1);  // sparse
  fs::create_directories(root() / "folder.json");

  for (const fs::path& path : {small_file, large_file, fifo, missing}) {
    auto ours = read_world_text(path);
    auto ordinary = read_file(path, FileKind::Record, Links::Follow);
    ASSERT_EQ(ours.ok(), ordinary.ok()) << path;
    if (ordinary) {
      EXPECT_TRUE(ours->view() == *ordinary) << path;
    } else {
      EXPECT_EQ(ours.error(), ordinary.error());
    }
  }
  // A folder fails as the system fails to read it.
  auto folder = read_world_text(root() / "folder.json");
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error(), "Is a directory (os error 21)");
  // A World has no size limit: one past the limit of a stored record is read whole.
  auto whole = read_world_text(over);
  ASSERT_TRUE(whole) << whole.error();
  EXPECT_EQ(whole->view().size(), size_cap(FileKind::Record) + 1);
  EXPECT_EQ(whole->view().find_first_not_of('\0'), std::string_view::npos);
}

}  // namespace
}  // namespace sorvel::persistence::testing
