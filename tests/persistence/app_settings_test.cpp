// The per-user settings file.
#include "src/persistence/settings/app_settings.hpp"

#include <gtest/gtest.h>

#include "tests/persistence/temp_folder.hpp"

namespace sorvel::persistence {
namespace {

namespace fs = std::filesystem;
using testing::read_text;
using testing::write_text;

class AppSettingsFile : public testing::TempFolderTest {
 protected:
  AppSettings read_from(const std::string& content) {
    write_text(root() / kAppSettingsFile, content);
    return read_app_settings(root());
  }
};

TEST_F(AppSettingsFile, DefaultsAreWrittenInTableOrder) {
  EXPECT_EQ(read_app_settings(root()), default_app_settings());
  const fs::path folder = root() / "not" / "yet";
  ASSERT_TRUE(write_app_settings(folder, default_app_settings()));
  EXPECT_EQ(read_text(folder / kAppSettingsFile), R"({
  "theme": "system",
  "recentProjectPaths": [],
  "maxRecentProjects": 10,
  "aiEnabled": false,
  "aiMode": null,
  "bookRenderQuality": null,
  "uiLanguage": "en",
  "defaultWritingDirection": "ltr"
})");
  AppSettings custom = default_app_settings();
  custom.recent_project_paths = {"/a", "/b"};
  custom.ai_mode = "local";
  custom.default_writing_direction = "RTL";
  ASSERT_TRUE(write_app_settings(folder, custom));
  EXPECT_EQ(read_app_settings(folder), custom);
  EXPECT_NE(
      read_text(folder / kAppSettingsFile).find("\"recentProjectPaths\": [\n    \"/a\",\n    \"/b\"\n  ],"),
      std::string::npos);
}

TEST_F(AppSettingsFile, UnusableFilesGiveTheWholeDefaults) {
  const AppSettings defaults = default_app_settings();
  const char* invalid[] = {
      "{}",
      R"({"theme":"dark","recentProjectPaths":[],"maxRecentProjects":-1})",
      R"({"theme":"dark","recentProjectPaths":[],"maxRecentProjects":2.5})",
      R"({"theme":"dark","recentProjectPaths":[],"maxRecentProjects":1e3})",
      R"({"theme":"dark","recentProjectPaths":[],"maxRecentProjects":3,"uiLanguage":null})",
      "\xEF\xBB\xBF{\"theme\":\"dark\",\"recentProjectPaths\":[],\"maxRecentProjects\":3}",
      R"({"theme":"dark","recentProjectPaths":[],"maxRecentProjects":3} {})",
      R"(["dark",[]])",
      "",
  };
  for (const char* content : invalid) EXPECT_EQ(read_from(content), defaults) << content;
  EXPECT_TRUE(fs::exists(root() / kAppSettingsFile));  // never moved aside or repaired
}

TEST_F(AppSettingsFile, AbsentKeysTakeTheirReadingDefaults) {
  AppSettings minimal =
      read_from(R"({"theme":"dark","recentProjectPaths":["/x"],"maxRecentProjects":3,"k":{}})");
  EXPECT_EQ(minimal.theme, "dark");
  EXPECT_EQ(minimal.max_recent_projects, 3u);
  EXPECT_FALSE(minimal.ai_enabled);
  EXPECT_FALSE(minimal.ai_mode);
  EXPECT_EQ(minimal.ui_language, "en");
  EXPECT_EQ(minimal.default_writing_direction, "ltr");
  AppSettings positional = read_from(R"(["light",[],25])");
  EXPECT_EQ(positional.theme, "light");
  EXPECT_EQ(positional.max_recent_projects, 25u);
  EXPECT_EQ(positional.ui_language, "en");
  EXPECT_EQ(
      read_from(
          R"({"theme":"t","recentProjectPaths":[],"maxRecentProjects":18446744073709551615,"aiMode":null})")
          .max_recent_projects,
      18446744073709551615u);
}

}  // namespace
}  // namespace sorvel::persistence
