// Linked into every test executable: before main, the process gets a home and XDG folders of its
// own in a fresh temporary folder, so no test reads or writes the home of whoever runs the suite
// (settings, the recent list, Documents, the trash, caches, the instance socket). Children inherit
// it; the folder is removed when the process that made it ends. Temporary files go inside it too,
// so what a process cannot remove itself (a death test's child ends before its test's clean-up, and
// makes a home of its own) goes with the folder of the process that started it.
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

struct IsolatedHome {
  std::string root;
  pid_t owner = 0;

  IsolatedHome() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/sorvel-home-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
      std::perror("sorvel tests: no temporary home");
      std::_Exit(2);
    }
    root = pattern;
    owner = ::getpid();
    const std::pair<const char*, const char*> folders[] = {{"HOME", "home"},
                                                           {"XDG_CONFIG_HOME", "config"},
                                                           {"XDG_DATA_HOME", "data"},
                                                           {"XDG_CACHE_HOME", "cache"},
                                                           {"XDG_STATE_HOME", "state"},
                                                           {"XDG_RUNTIME_DIR", "runtime"},
                                                           {"TMPDIR", "tmp"}};
    namespace fs = std::filesystem;
    for (const auto& [variable, name] : folders) {
      const std::string folder = root + "/" + name;
      std::error_code ignored;
      fs::create_directories(folder, ignored);
      fs::permissions(folder, fs::perms::owner_all, ignored);
      ::setenv(variable, folder.c_str(), 1);
    }
    // The temporary folder is shared as the system's is, so tests that take another user's id
    // reach what they made there.
    std::error_code ignored;
    fs::permissions(root, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec, ignored);
    fs::permissions(root + "/tmp", fs::perms::all | fs::perms::sticky_bit, ignored);
    // Nor does any reach the session bus of whoever runs it (their keyring among others),
    // unless it runs on a private bus made for it.
    if (std::getenv("SORVEL_TEST_PRIVATE_BUS") == nullptr)
      ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + root + "/no-session-bus").c_str(), 1);
  }

  ~IsolatedHome() {
    if (::getpid() != owner) return;  // a forked child that ends with exit() leaves it alone
    std::error_code ignored;
    std::filesystem::permissions(root, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(root, ignored);
  }
};

// Initialised before any test code runs (GoogleTest's main is in another library).
IsolatedHome isolated_home __attribute__((init_priority(101)));

}  // namespace
