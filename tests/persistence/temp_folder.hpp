// A fresh folder per test, removed afterwards, with HOME pointed inside it so that the
// per-user markers the gates look for belong to the test alone.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <linux/magic.h>
#include <stdlib.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/reads/file_reads.hpp"

namespace sorvel::persistence::testing {

inline std::filesystem::path make_temp_folder(
    const std::filesystem::path& base = std::filesystem::temp_directory_path()) {
  std::string pattern = (base / "sorvel-test-XXXXXX").string();
  char* made = ::mkdtemp(pattern.data());
  if (made == nullptr) throw std::runtime_error("mkdtemp failed");
  return std::filesystem::canonical(made);
}

inline void write_text(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

inline std::string read_text(const std::filesystem::path& path) {
  auto content = read_file(path, FileKind::Asset, Links::Follow);
  return content ? *content : std::string("<unreadable>");
}

// Names in a folder, sorted, for checks that nothing stray is left behind.
inline std::vector<std::string> folder_names(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// GLib reads HOME and XDG_DATA_HOME once per process and keeps what it read, and the trash goes
// where it read them. So every test of a process shares one trash: a folder of the process's own,
// made and shown to GLib before any test points HOME at its own folder, removed at exit.
inline const std::filesystem::path& process_trash_home() {
  static const std::filesystem::path home = [] {
    const std::filesystem::path folder = make_temp_folder();
    ::setenv("HOME", folder.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
    if (void* glib = ::dlopen("libglib-2.0.so.0", RTLD_NOW | RTLD_LOCAL)) {
      for (const char* name : {"g_get_home_dir", "g_get_user_data_dir"})
        if (auto read = reinterpret_cast<const char* (*)()>(::dlsym(glib, name))) read();
    }
    static const std::string removed = folder.string();
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(removed, ignored);
    });
    return folder;
  }();
  return home;
}

// A memory file system for tests that kill a child at every step of its disk work: a killed process
// loses nothing the kernel already holds, so flushing to the disk adds nothing to what they judge,
// while on a busy disk each of their thousands of flushes waits behind everyone else's writes.
// The temporary folder when none is mounted.
inline std::filesystem::path memory_temp_directory() {
  struct statfs info {};
  if (::statfs("/dev/shm", &info) == 0 && info.f_type == TMPFS_MAGIC &&
      ::access("/dev/shm", W_OK | X_OK) == 0)
    return "/dev/shm";
  return std::filesystem::temp_directory_path();
}

// Where a file moved to the trash by any test of this process is kept.
inline std::filesystem::path trash_files_folder() { return process_trash_home() / "data" / "Trash" / "files"; }

class TempFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    process_trash_home();
    root_ = make_temp_folder(temp_base());
    std::filesystem::create_directories(root_ / "home");
    ::setenv("HOME", (root_ / "home").c_str(), 1);
    // The trash and the per-user data follow the test's home.
    ::setenv("XDG_DATA_HOME", (root_ / "home/.local/share").c_str(), 1);
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::permissions(root_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(root_, ignored);
  }
  const std::filesystem::path& root() const { return root_; }
  // Where the test's folder is made.
  virtual std::filesystem::path temp_base() const { return std::filesystem::temp_directory_path(); }

 private:
  std::filesystem::path root_;
};

}  // namespace sorvel::persistence::testing
