// The shelf's batch status read as the front end calls it: one deadline-guarded read per listed
// path, all started together.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "json/text.hpp"
#include "shell_fixture.hpp"
#include "src/persistence/files/reads/file_reads.hpp"

namespace sorvel::app::testing {
namespace {

namespace fs = std::filesystem;

std::atomic<int> manifest_reads{0};

std::string quoted(const std::string& text) {
  std::string out;
  json::append_quoted(out, text);
  return out;
}

// The first read of a manifest answers slowly, so its label is still registered while the second
// read of the same path starts.
void slow_first_manifest(const fs::path& path) {
  if (path.filename() == "manifest.json" && manifest_reads.fetch_add(1) == 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
}

TEST_F(ShellTest, AShelfPathListedTwiceIsReadTwiceAndTheSecondReadIsBusy) {
  const fs::path shelf = fs::path(std::getenv("HOME")) / "shelf";
  fs::create_directories(shelf);
  auto created = call("create_project", R"({"name":"Twice","parentDir":)" + quoted(shelf.string()) + "}");
  ASSERT_TRUE(created) << created.error();
  const std::string path = (shelf / "Twice.bookproj").string();

  manifest_reads = 0;
  persistence::set_read_hook(&slow_first_manifest);
  auto statuses = call("shelf_statuses", R"({"projectPaths":[)" + quoted(path) + "," + quoted(path) + "]}");
  persistence::set_read_hook(nullptr);
  ASSERT_TRUE(statuses) << statuses.error();
  auto parsed = json::parse(*statuses);
  ASSERT_TRUE(parsed) << *statuses;
  ASSERT_EQ(parsed->as_array().size(), 2u) << *statuses;
  int busy = 0, read = 0;
  for (const json::Value& status : parsed->as_array()) {
    if (status["state"] == json::Value("unreadable") &&
        status["detail"] == json::Value("PROJECT_IO_BUSY: A project read is still waiting for storage."))
      ++busy;
    else if (status["state"] == json::Value("draft"))
      ++read;
  }
  EXPECT_EQ(busy, 1) << *statuses;
  EXPECT_EQ(read, 1) << *statuses;
}

}  // namespace
}  // namespace sorvel::app::testing
