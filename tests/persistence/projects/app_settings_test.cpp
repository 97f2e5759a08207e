// The per-user settings file.
#include "src/persistence/settings/app_settings.hpp"

#include <gtest/gtest.h>

#include "src/persistence/settings/service_addresses.hpp"
#include "src/persistence/settings/web_font_host.hpp"
#include "tests/persistence/temp_folder.hpp"

namespace sorvel::persistence {
namespace {

namespace fs = std::filesystem;
using testing::read_text;
using testing::write_text;

// The file as written for settings that hold the defaults but for the theme and the length of
// the recent list.
std::string written_settings(const std::string& theme, int max_recent) {
  return R"({
  "theme": ")" +
         theme + R"(",
  "recentProjectPaths": [],
  "maxRecentProjects": )" +
         std::to_string(max_recent) + R"(,
  "aiEnabled": false,
  "aiMode": null,
  "bookRenderQuality": null,
  "uiLanguage": "en",
  "defaultWritingDirection": "ltr"
})";
}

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
  EXPECT_EQ(read_text(folder / kAppSettingsFile), written_settings("system", 10));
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

TEST_F(AppSettingsFile, OnlyWhiteSpaceMayFollowTheSettings) {
  const std::string settings = R"({"theme":"dark","recentProjectPaths":[],"maxRecentProjects":3})";
  write_text(root() / kAppSettingsFile, settings + "\n\n \t\r\n");
  auto read = read_app_settings_file(root() / kAppSettingsFile);
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_EQ(read->theme, "dark");
  write_text(root() / kAppSettingsFile, settings + "\n{}");
  EXPECT_FALSE(read_app_settings_file(root() / kAppSettingsFile).ok());
  EXPECT_EQ(read_app_settings(root()), default_app_settings());
  EXPECT_FALSE(read_app_settings_file(root() / "absent.json").ok());
}

TEST_F(AppSettingsFile, ALargeFileIsReadWhole) {
  // Nine megabytes of the window's own recent paths: read as they are, so the next save keeps them.
  const std::string path(9 * 1024 * 1024, 'p');
  write_text(root() / kAppSettingsFile,
             R"({"theme":"dark","recentProjectPaths":[")" + path + R"("],"maxRecentProjects":3})");
  const AppSettings read = read_app_settings(root());
  EXPECT_EQ(read.theme, "dark");
  ASSERT_EQ(read.recent_project_paths.size(), 1u);
  EXPECT_EQ(read.recent_project_paths[0].size(), path.size());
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

TEST_F(AppSettingsFile, WebFontHostLivesBesideTheSettings) {
  const std::string base = R"({"theme":"dark","recentProjectPaths":[],"maxRecentProjects":3)";
  EXPECT_EQ(read_web_font_host(root()), kDefaultWebFontHost);  // no file
  const std::pair<const char*, const char*> cases[] = {
      {R"("https://fonts.example.org")", "https://fonts.example.org"},
      {R"("https://127.0.0.1:8443/")", "https://127.0.0.1:8443"},
      {R"("http://fonts.example.org")", kDefaultWebFontHost.data()},
      {R"("https://evil.example/css2?x=")", kDefaultWebFontHost.data()},
      {R"("https://user@evil.example")", kDefaultWebFontHost.data()},
      {R"("https://a.example:99999")", kDefaultWebFontHost.data()},
      {R"("https://")", kDefaultWebFontHost.data()},
      {"7", kDefaultWebFontHost.data()},
  };
  for (auto [stored, expected] : cases) {
    write_text(root() / kServiceAddressesFile, std::string(R"({"webFontHost":)") + stored + "}");
    EXPECT_EQ(read_web_font_host(root()), expected) << stored;
  }
  write_text(root() / kServiceAddressesFile, "{\"webFontHost\":");  // damaged: the default, file kept
  EXPECT_EQ(read_web_font_host(root()), kDefaultWebFontHost);
  EXPECT_EQ(read_text(root() / kServiceAddressesFile), "{\"webFontHost\":");
  // Once the addresses have their own file, the same key in app_settings.json is not read.
  write_text(root() / kServiceAddressesFile, "{}");
  read_from(base + R"(,"webFontHost":"https://fonts.example.org"})");
  EXPECT_EQ(read_web_font_host(root()), kDefaultWebFontHost);
}

// app_settings.json holds the eight keys and nothing else: other keys are ignored on reading and
// gone after the next save. The web-font host older versions kept there moves to its own file on
// that save, so it is not lost; before it, it is still read from the old place.
TEST_F(AppSettingsFile, ASaveWritesOnlyTheEightKeysAndMovesTheAddressOut) {
  AppSettings read = read_from(
      R"({"theme":"dark","recentProjectPaths":[],"maxRecentProjects":3,"k":{"x":[1]},)"
      R"("webFontHost":"https://fonts.example.org","certificateService":"https://cert.example.org/v2"})");
  EXPECT_EQ(read.theme, "dark");
  EXPECT_EQ(read_web_font_host(root()), "https://fonts.example.org");
  EXPECT_FALSE(fs::exists(root() / kServiceAddressesFile));

  AppSettings changed = read;
  changed.theme = "light";
  ASSERT_TRUE(write_app_settings(root(), changed));
  EXPECT_EQ(read_text(root() / kAppSettingsFile), written_settings("light", 3));
  EXPECT_EQ(read_text(root() / kServiceAddressesFile),
            "{\n  \"webFontHost\": \"https://fonts.example.org\"\n}");
  EXPECT_EQ(read_app_settings(root()), changed);
  EXPECT_EQ(read_web_font_host(root()), "https://fonts.example.org");

  // A settings file without the address leaves no address file behind.
  const fs::path other = root() / "other";
  fs::create_directories(other);
  write_text(other / kAppSettingsFile,
             R"({"theme":"dark","recentProjectPaths":[],"maxRecentProjects":3,"k":1})");
  ASSERT_TRUE(write_app_settings(other, default_app_settings()));
  EXPECT_FALSE(fs::exists(other / kServiceAddressesFile));
  EXPECT_EQ(read_text(other / kAppSettingsFile).find("\"k\""), std::string::npos);
}

// The address file is not the settings: one that cannot even be looked at (a link to itself)
// never stops their save, and is left as it is.
TEST_F(AppSettingsFile, AnAddressFileThatCannotBeReadNeverStopsTheSave) {
  fs::create_symlink(kServiceAddressesFile, root() / kServiceAddressesFile);
  read_from(
      R"({"theme":"dark","recentProjectPaths":[],"maxRecentProjects":3,"webFontHost":"https://f.example"})");
  ASSERT_TRUE(write_app_settings(root(), default_app_settings()));
  EXPECT_EQ(read_text(root() / kAppSettingsFile), written_settings("system", 10));
  EXPECT_TRUE(fs::is_symlink(root() / kServiceAddressesFile));
  EXPECT_EQ(read_web_font_host(root()), kDefaultWebFontHost);
}

}  // namespace
}  // namespace sorvel::persistence
