// The section template commands as the front end calls them: a name is only ever the source of a
// file name, so a NUL in it is mapped like any other character the file name leaves out.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "shell_fixture.hpp"

namespace sorvel::app::testing {
namespace {

TEST_F(ShellTest, ATemplateNameWithANulIsStoredUnderItsMappedFileName) {
  const std::filesystem::path home =
      std::filesystem::temp_directory_path() / ("templates-home-" + std::to_string(::getpid()));
  std::filesystem::remove_all(home);
  std::filesystem::create_directories(home);
  const char* before = std::getenv("HOME");
  const std::string kept = before ? before : "";
  ::setenv("HOME", home.c_str(), 1);

  auto saved = call("save_section_as_template", R"({"name":"Act\u0000One","sectionJson":"{}"})");
  auto listed = call("list_templates", "{}");
  auto loaded = call("load_template", R"({"name":"Act_One"})");
  auto again = call("save_section_as_template", R"({"name":"Act_One","sectionJson":"[]"})");

  if (before)
    ::setenv("HOME", kept.c_str(), 1);
  else
    ::unsetenv("HOME");
  std::filesystem::remove_all(home);

  ASSERT_TRUE(saved) << saved.error();
  ASSERT_TRUE(listed) << listed.error();
  EXPECT_EQ(*listed, R"(["Act_One"])");
  ASSERT_TRUE(loaded) << loaded.error();
  EXPECT_EQ(*loaded, R"("{}")");
  EXPECT_EQ(again.error(), "TEMPLATE_NAME_EXISTS:Act_One");
}

}  // namespace
}  // namespace sorvel::app::testing
