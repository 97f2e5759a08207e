// A small book project on disk, and cloud snapshots made from its files for the unpacking tests.
#pragma once

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "src/persistence/cloud/archive/cloud_entries.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/projects/project_files.hpp"
#include "tests/archive/zip_fixture.hpp"
#include "tests/persistence/projects/project_fixture.hpp"

namespace sorvel::persistence::testing {

// Runs `act` once, when a file of this name is first opened for reading: the moment another
// program changes the book in the middle of an operation.
class OnFirstOpen {
 public:
  OnFirstOpen(std::string file_name, std::function<void()> act) {
    state() = {std::move(file_name), std::move(act)};
    set_read_hook(&fire);
  }
  ~OnFirstOpen() {
    set_read_hook(nullptr);
    state() = {};
  }
  OnFirstOpen(const OnFirstOpen&) = delete;
  OnFirstOpen& operator=(const OnFirstOpen&) = delete;

 private:
  struct State {
    std::string file_name;
    std::function<void()> act;
  };
  static State& state() {
    static State s;
    return s;
  }
  static void fire(const std::filesystem::path& path) {
    State& s = state();
    if (!s.act || path.filename() != s.file_name) return;
    auto act = std::move(s.act);
    s.act = nullptr;
    act();
  }
};

class CloudBookTest : public ProjectTest {
 protected:
  void SetUp() override {
    ProjectTest::SetUp();
    book_ = make_project("Tales");
    std::filesystem::create_directories(book_ / "notes");
    write_text(book_ / "notes" / "ideas.txt", "A dragon, perhaps.\n");
  }

  std::string project_id() {
    auto guard = storage_lock();
    auto manifest = resolve_project_files(book_);
    EXPECT_TRUE(manifest.ok());
    return manifest.ok() ? manifest->project_id : std::string();
  }

  // Every file of the book as a snapshot entry, in listing order.
  std::vector<archive::testing::FixtureEntry> book_entries() {
    std::vector<archive::testing::FixtureEntry> entries;
    auto listed = cloud_archive::collect_cloud_entries(book_, true, std::nullopt);
    EXPECT_TRUE(listed.ok());
    if (!listed) return entries;
    for (const auto& entry : *listed) {
      if (entry.is_dir)
        entries.push_back({.name = entry.path + "/", .content = "", .deflate = false, .unix_mode = 040700});
      else
        entries.push_back({.name = entry.path, .content = read_text(book_ / entry.path)});
    }
    return entries;
  }

  std::filesystem::path write_zip(const std::vector<archive::testing::FixtureEntry>& entries,
                                  const std::string& name = "snapshot.zip") {
    const auto path = root() / name;
    write_text(path, archive::testing::make_zip(entries));
    return path;
  }

  std::filesystem::path book_;
};

}  // namespace sorvel::persistence::testing
