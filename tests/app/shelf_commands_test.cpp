// The shelf's batch status read as the front end calls it: one deadline-guarded read per distinct
// path, all started together.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "json/text.hpp"
#include "shell_fixture.hpp"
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

}  // namespace
}  // namespace sorvel::app::testing
