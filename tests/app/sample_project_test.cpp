// The sample book's pictures go into its new folder as plain writes: beside the folder step that
// create_project also runs, the sample adds no replacing write of its own.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <string_view>

#include "json/text.hpp"
#include "shell_fixture.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/storage_lock.hpp"

namespace sorvel::app::testing {
namespace {

namespace fs = std::filesystem;

std::atomic<int> replacing_writes{0};
void count_replacing_writes(const char* step) {
  if (std::string_view(step) == "atomic:renamed") ++replacing_writes;
}

TEST_F(ShellTest, TheSamplePicturesAreWrittenPlainly) {
  const fs::path books = fs::path(std::getenv("HOME")) / "plain-books";
  persistence::set_storage_step_hook(count_replacing_writes);
  std::string args = R"({"name":"Plain","parentDir":)";
  json::append_quoted(args, books.string());
  auto created = call("create_project", args + "}");
  const int project_writes = replacing_writes.exchange(0);
  auto sample = call("create_sample_project", "{}");
  const int sample_writes = replacing_writes.exchange(0);
  persistence::set_storage_step_hook(nullptr);
  ASSERT_TRUE(created.ok()) << created.error();
  ASSERT_TRUE(sample.ok()) << sample.error();
  EXPECT_EQ(sample_writes, project_writes);
  const fs::path assets = fs::path(json::parse(sample.value())->find("path")->as_string()) / "assets";
  for (const char* picture : {"specimen-swatch.png", "specimen-map.png"}) {
    SCOPED_TRACE(picture);
    EXPECT_GT(fs::file_size(assets / picture), 0u);
  }
}

// Two calls at the same time must not both choose the same free name: the name is chosen under
// the storage lock that the folder step then holds.
std::atomic<int> names_chosen{0}, names_chosen_unlocked{0};
void note_name_choice(const char* step) {
  if (std::string_view(step) != "sample-name-chosen") return;
  ++names_chosen;
  if (!persistence::storage_lock_held()) ++names_chosen_unlocked;
}

TEST_F(ShellTest, TheSampleNameIsChosenUnderTheStorageLock) {
  persistence::set_storage_step_hook(note_name_choice);
  auto first = call("create_sample_project", "{}");
  auto second = call("create_sample_project", "{}");
  persistence::set_storage_step_hook(nullptr);
  ASSERT_TRUE(first.ok()) << first.error();
  ASSERT_TRUE(second.ok()) << second.error();
  EXPECT_EQ(names_chosen.load(), 2);
  EXPECT_EQ(names_chosen_unlocked.load(), 0);
  const auto name_of = [](const std::string& answer) {
    return json::parse(answer)->find("manifest")->find("name")->as_string();
  };
  EXPECT_NE(name_of(first.value()), name_of(second.value()));
}

}  // namespace
}  // namespace sorvel::app::testing
