// Replacing the program file: atomic, keeps the permission bits, refuses where this
// user may not write and then changes nothing.
#include "src/updates/program_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "tests/updates/test_support.hpp"

namespace sorvel::updates {
namespace {

std::span<const std::uint8_t> bytes_of(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Sorted because a directory iterator promises no order; comparing the whole list shows any
// leftover file by name.
std::vector<std::string> folder_entries(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ProgramFile, ReplacesWholeAndKeepsPermissions) {
  test::TempFolder folder;
  const auto program = folder.path() / "sorvel";
  test::write_bytes(program, "old program");
  ::chmod(program.c_str(), 0751);
  struct stat before {};
  ::stat(program.c_str(), &before);

  // Far longer than the 11 bytes it replaces, so a partly written file would show in the
  // comparison.
  const std::string fresh(300000, 'n');
  const auto replaced = replace_program_file(program, bytes_of(fresh));
  ASSERT_TRUE(replaced.ok()) << replaced.error();
  EXPECT_EQ(test::read_text(program), fresh);
  struct stat after {};
  ::stat(program.c_str(), &after);
  // The mask drops the file type bits from `st_mode`. 0751 is not a mode that a newly created file
  // gets by default, so finding it again means it was carried over.
  EXPECT_EQ(after.st_mode & 07777, 0751u);
  EXPECT_NE(after.st_ino, before.st_ino);  // a new file renamed in, not rewritten in place
  EXPECT_EQ(folder_entries(folder.path()), std::vector<std::string>{"sorvel"});  // no temporary left
}

TEST(ProgramFile, MissingOrNonRegularTargetIsRefused) {
  test::TempFolder folder;
  auto result = replace_program_file(folder.path() / "absent", bytes_of("x"));
  ASSERT_FALSE(result.ok());
  EXPECT_NE(result.error().find("Nothing was changed"), std::string::npos);
  // The folder itself is the target here: it exists, so the refusal must come from its type.
  result = replace_program_file(folder.path(), bytes_of("x"));
  ASSERT_FALSE(result.ok());
  EXPECT_NE(result.error().find("it is not a regular file"), std::string::npos);
}

// Runs the replacement as a user who may not write the folder (dropping to "nobody"
// when the test runs as root, since root may write anywhere).
TEST(ProgramFile, UnwritableProgramIsRefusedAndLeftAlone) {
  test::TempFolder folder;
  const auto install = folder.path() / "opt";
  std::filesystem::create_directories(install);
  const auto program = install / "sorvel";
  test::write_bytes(program, "old program");
  ::chmod(program.c_str(), 0555);
  ::chmod(install.c_str(), 0555);
  ::chmod(folder.path().c_str(), 0755);

  // The replacement runs in a child process because dropping root cannot be undone. The pipe
  // brings its message back; the exit status tells the outcome: 0 refused, 1 replaced, 3 user not
  // changed.
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(pipe_fds[0]);
    // The group goes first, since after `setuid` the process may no longer change it. The child
    // leaves through `_exit` so that it does not run the parent's test code or remove the shared
    // folder.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
    const auto result = replace_program_file(program, bytes_of("new program"));
    const std::string message = result.ok() ? "" : result.error();
    (void)!::write(pipe_fds[1], message.data(), message.size());
    ::_exit(result.ok() ? 1 : 0);
  }
  ::close(pipe_fds[1]);
  // The parent's copy of the write end has to be closed by now, or the loop below would never see
  // the end of the pipe.
  std::string message;
  char buffer[512];
  for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;) message.append(buffer, n);
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  ::chmod(install.c_str(), 0755);
  // The folder was made writable again before this first check that can end the test, so
  // `TempFolder` can still empty it.
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0) << "the replacement was not refused";
  EXPECT_EQ(message.rfind("The update cannot replace the program file " + program.string() + ": ", 0), 0u)
      << message;
  EXPECT_NE(message.find("Nothing was changed"), std::string::npos);
  EXPECT_EQ(test::read_text(program), "old program");
  EXPECT_EQ(folder_entries(install), std::vector<std::string>{"sorvel"});
}

}  // namespace
}  // namespace sorvel::updates
