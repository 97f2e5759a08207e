// The single-instance guard: the first start listens, a later one hands over its
// arguments and working folder.
#include "src/platform/single_instance.hpp"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <system_error>

#include "tests/updates/test_support.hpp"

namespace sorvel::platform {
namespace {

struct Inbox {
  std::mutex mutex;
  std::condition_variable arrived;
  std::vector<SecondLaunch> launches;
  void add(SecondLaunch launch) {
    std::lock_guard lock(mutex);
    launches.push_back(std::move(launch));
    arrived.notify_all();
  }
};

TEST(SingleInstance, SecondLaunchHandsOverItsArguments) {
  updates::test::TempFolder folder;
  Inbox inbox;
  auto first = start_single_instance(folder.path(), {{"sorvel"}, "/home/a"},
                                     [&](SecondLaunch launch) { inbox.add(std::move(launch)); });
  ASSERT_TRUE(first.ok()) << first.error();
  ASSERT_TRUE(first->guard);
  EXPECT_FALSE(first->handed_over);

  const SecondLaunch second{{"sorvel", "sorvel://open?book=a b", "", "ünï"}, "/home/a/Documents"};
  auto later = start_single_instance(folder.path(), second, [](SecondLaunch) { FAIL() << "not the first"; });
  ASSERT_TRUE(later.ok()) << later.error();
  EXPECT_TRUE(later->handed_over);
  EXPECT_FALSE(later->guard);
  {
    // The hand-over is acknowledged only after the handler ran.
    std::lock_guard lock(inbox.mutex);
    ASSERT_EQ(inbox.launches.size(), 1u);
    EXPECT_EQ(inbox.launches[0].arguments, second.arguments);
    EXPECT_EQ(inbox.launches[0].working_folder, second.working_folder);
  }

  // Once the first has ended, the next start is the first again (the stale socket is replaced).
  first->guard.reset();
  auto next = start_single_instance(folder.path(), {{"sorvel"}, "/"}, nullptr);
  ASSERT_TRUE(next.ok()) << next.error();
  EXPECT_TRUE(next->guard);
}

TEST(SingleInstance, GarbageOnTheSocketIsIgnored) {
  updates::test::TempFolder folder;
  Inbox inbox;
  auto first = start_single_instance(folder.path(), {{"sorvel"}, "/"},
                                     [&](SecondLaunch launch) { inbox.add(std::move(launch)); });
  ASSERT_TRUE(first.ok());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = (folder.path() / "instance.sock").string();
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  const std::string junk = "GET / HTTP/1.1\r\n\r\n";
  ASSERT_EQ(::send(fd, junk.data(), junk.size(), 0), static_cast<ssize_t>(junk.size()));
  ::shutdown(fd, SHUT_WR);
  char reply[8];
  EXPECT_EQ(::recv(fd, reply, sizeof reply, 0), 0);  // closed without an acknowledgement
  ::close(fd);

  // The guard still serves real launches afterwards.
  auto later = start_single_instance(folder.path(), {{"sorvel", "x"}, "/"}, nullptr);
  ASSERT_TRUE(later.ok()) << later.error();
  EXPECT_TRUE(later->handed_over);
  std::lock_guard lock(inbox.mutex);
  ASSERT_EQ(inbox.launches.size(), 1u);
  EXPECT_EQ(inbox.launches[0].arguments, (std::vector<std::string>{"sorvel", "x"}));
}

// A guard whose thread cannot start is refused in words and keeps no lock: the program runs without
// it, and the next launch is the first again.
TEST(SingleInstance, AGuardWhoseThreadCannotStartLetsTheLockGo) {
  updates::test::TempFolder folder;
  auto refused = start_single_instance(
      folder.path(), {{"sorvel"}, "/"}, nullptr, [](std::function<void()>) -> std::thread {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
      });
  EXPECT_EQ(refused ? "(started)" : refused.error(),
            "No thread could be started to answer later launches: Resource temporarily unavailable.");
  auto next = start_single_instance(folder.path(), {{"sorvel"}, "/"}, nullptr);
  ASSERT_TRUE(next.ok()) << next.error();
  EXPECT_TRUE(next->guard);
  EXPECT_FALSE(next->handed_over);
}

TEST(SingleInstance, FolderIsPrivate) {
  updates::test::TempFolder folder;
  const char* saved = std::getenv("XDG_RUNTIME_DIR");
  const std::string saved_value = saved ? saved : "";
  ::setenv("XDG_RUNTIME_DIR", folder.path().c_str(), 1);
  auto made = single_instance_folder();
  ASSERT_TRUE(made.ok()) << made.error();
  EXPECT_EQ(*made, folder.path() / "sorvel");
  EXPECT_EQ(std::filesystem::status(*made).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);
  // A folder others may write is not used.
  std::filesystem::permissions(*made, std::filesystem::perms::all);
  auto refused = single_instance_folder();
  EXPECT_FALSE(refused.ok());
  if (saved)
    ::setenv("XDG_RUNTIME_DIR", saved_value.c_str(), 1);
  else
    ::unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
}  // namespace sorvel::platform
