// The shelf's batch status read as the front end calls it: one deadline-guarded read per distinct
// path, all started together.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "json/text.hpp"
#include "shell_fixture.hpp"
#include "src/persistence/files/reads/deadline_reads.hpp"
#include "src/persistence/files/reads/file_reads.hpp"

namespace sorvel::app::testing {
namespace {

namespace fs = std::filesystem;

std::string quoted(const std::string& text) {
  std::string out;
  json::append_quoted(out, text);
  return out;
}

std::mutex manifest_mutex;
std::vector<std::string> manifests_read;

void count_manifest(const fs::path& path) {
  if (path.filename() != "manifest.json") return;
  std::lock_guard lock(manifest_mutex);
  manifests_read.push_back(path.parent_path().string());
}

// Each distinct path is read once however often it is listed, and every place it is listed gets
// its status, in the order of the list.
TEST_F(ShellTest, AShelfPathListedTwiceIsReadOnceAndAnsweredTwice) {
  const fs::path shelf = fs::path(std::getenv("HOME")) / "shelf";
  fs::create_directories(shelf);
  auto created = call("create_project", R"({"name":"Twice","parentDir":)" + quoted(shelf.string()) + "}");
  ASSERT_TRUE(created) << created.error();
  const std::string b = (shelf / "Twice.bookproj").string();
  const std::string a = (shelf / "Absent.bookproj").string();

  manifests_read.clear();
  persistence::set_read_hook(&count_manifest);
  auto statuses = call("shelf_statuses", R"({"projectPaths":[)" + quoted(b) + "," + quoted(a) + "," + quoted(b) + "]}");
  persistence::set_read_hook(nullptr);
  ASSERT_TRUE(statuses) << statuses.error();
  auto parsed = json::parse(*statuses);
  ASSERT_TRUE(parsed) << *statuses;
  const auto& list = parsed->as_array();
  ASSERT_EQ(list.size(), 3u) << *statuses;
  EXPECT_EQ(list[0]["state"], json::Value("draft")) << *statuses;
  EXPECT_EQ(list[1]["state"], json::Value("unreadable")) << *statuses;
  EXPECT_EQ(list[2], list[0]) << *statuses;
  EXPECT_EQ(std::count(manifests_read.begin(), manifests_read.end(), b), 1) << *statuses;
  EXPECT_EQ(call("shelf_statuses", R"({"projectPaths":[]})").value(), "[]");
}

// Storage that does not answer until the test lets it: every manifest read waits.
std::condition_variable storage_answers;
bool storage_holds = false;

void hold_manifest(const fs::path& path) {
  if (path.filename() != "manifest.json") return;
  std::unique_lock lock(manifest_mutex);
  storage_answers.wait(lock, [] { return !storage_holds; });
}

// The reads start in byte order of their paths: with 258 distinct paths and storage holding the
// first reads, the 256 first in byte order are registered and the last two answer busy-key.
TEST_F(ShellTest, TheShelfStartsItsReadsInByteOrderOfTheirPaths) {
  const fs::path shelf = fs::path(std::getenv("HOME")) / "shelf";
  fs::create_directories(shelf);
  auto created = call("create_project", R"({"name":"Held","parentDir":)" + quoted(shelf.string()) + "}");
  ASSERT_TRUE(created) << created.error();
  // One folder named 258 ways; more slashes sort later.
  std::vector<std::string> paths;
  for (std::size_t slashes = 0; slashes < persistence::kMaxPendingReads + 2; ++slashes)
    paths.push_back((shelf / "Held.bookproj").string() + std::string(slashes, '/'));
  std::string list;
  for (auto it = paths.rbegin(); it != paths.rend(); ++it) {
    const std::string& path = *it;
    list += (list.empty() ? "" : ",") + quoted(path);
  }

  storage_holds = true;
  persistence::set_read_hook(&hold_manifest);
  auto statuses = call("shelf_statuses", R"({"projectPaths":[)" + list + "]}");
  {
    std::lock_guard lock(manifest_mutex);
    storage_holds = false;
  }
  storage_answers.notify_all();
  for (int i = 0; i < 500 && persistence::registered_read_count(persistence::ReadGateKind::Shelf) != 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  persistence::set_read_hook(nullptr);

  ASSERT_TRUE(statuses) << statuses.error();
  auto parsed = json::parse(*statuses);
  ASSERT_TRUE(parsed) << *statuses;
  const auto& answers = parsed->as_array();
  ASSERT_EQ(answers.size(), paths.size());
  for (std::size_t i = 0; i < answers.size(); ++i) {
    const std::size_t rank = paths.size() - 1 - i;  // the list was given in reverse byte order
    EXPECT_EQ(answers[i]["state"], json::Value("unreadable")) << rank;
    const bool busy_key = answers[i]["detail"] == json::Value(persistence::kReadStillWaiting);
    EXPECT_EQ(busy_key, rank >= persistence::kMaxPendingReads) << rank << ": " << json::write_compact(answers[i]);
  }
}

// Storage that holds every manifest read and counts the reads it holds.
int manifests_held = 0;
std::condition_variable manifest_held;

void hold_and_count_manifest(const fs::path& path) {
  if (path.filename() != "manifest.json") return;
  std::unique_lock lock(manifest_mutex);
  ++manifests_held;
  manifest_held.notify_all();
  storage_answers.wait(lock, [] { return !storage_holds; });
}

// A command waiting on storage keeps no task of the runtime: with both of its tasks' commands
// held by storage, a third command still runs and answers before them.
TEST_F(ShellTest, ReadsThatStorageHoldsKeepNoTaskWaiting) {
  const fs::path shelf = fs::path(std::getenv("HOME")) / "shelf";
  fs::create_directories(shelf);
  auto created = call("create_project", R"({"name":"Slow","parentDir":)" + quoted(shelf.string()) + "}");
  ASSERT_TRUE(created) << created.error();
  const std::string book = (shelf / "Slow.bookproj").string();

  std::mutex order_mutex;
  std::condition_variable answered;
  std::vector<std::string> order;
  auto record = [&](std::string name) {
    return [&, name](Answer) {
      std::lock_guard lock(order_mutex);
      order.push_back(name);
      answered.notify_all();
    };
  };
  manifests_held = 0;
  storage_holds = true;
  persistence::set_read_hook(&hold_and_count_manifest);
  for (const std::string& path : {book, book + "/"})
    ASSERT_TRUE(dispatch_command(app,
                                 {"shelf_status", R"({"projectPath":)" + quoted(path) + "}", false, nullptr},
                                 record("shelf " + path)));
  {
    std::unique_lock lock(manifest_mutex);
    manifest_held.wait(lock, [] { return manifests_held == 2; });
  }
  auto settings = call("get_app_settings");
  {
    std::lock_guard lock(order_mutex);
    order.push_back("settings");
  }
  {
    std::lock_guard lock(manifest_mutex);
    storage_holds = false;
  }
  storage_answers.notify_all();
  {
    std::unique_lock lock(order_mutex);
    answered.wait(lock, [&] { return order.size() == 3; });
  }
  for (int i = 0; i < 500 && persistence::registered_read_count(persistence::ReadGateKind::Shelf) != 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  persistence::set_read_hook(nullptr);
  EXPECT_TRUE(settings) << settings.error();
  EXPECT_EQ(order.front(), "settings");
}

}  // namespace
}  // namespace sorvel::app::testing
