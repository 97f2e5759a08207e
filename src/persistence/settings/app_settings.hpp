// The per-user settings file app_settings.json in the application data folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "json/record.hpp"
#include "src/persistence/projects/project_error.hpp"

namespace sorvel::persistence {

// The interface language of settings that name none: "en".
inline std::string default_language_en() { return "en"; }

struct AppSettings {
  std::string theme = "system";
  std::vector<std::string> recent_project_paths;  // the front end's own list; the back end keeps it unread
  std::uint64_t max_recent_projects = 10;
  bool ai_enabled = false;
  std::optional<std::string> ai_mode;
  std::optional<std::string> book_render_quality;
  std::string ui_language = default_language_en();
  std::string default_writing_direction = "ltr";

  bool operator==(const AppSettings&) const = default;
};
SORVEL_JSON_RECORD(AppSettings);

inline constexpr const char* kAppSettingsFile = "app_settings.json";

AppSettings default_app_settings();

// The stored settings, or the defaults when the file is missing or unusable in any way. Never
// fails and never touches the file.
AppSettings read_app_settings(const std::filesystem::path& folder);

// The settings file itself: its record, or why it could not be read or is not one settings
// document (only white space may follow it).
Result<AppSettings> read_app_settings_file(const std::filesystem::path& path);

// Creates the folder when needed and replaces the file atomically with the eight keys alone; a
// key other than the eight is gone after the save (see service_addresses.hpp for the address
// older files kept there).
ProjectStatus write_app_settings(const std::filesystem::path& folder, const AppSettings& settings);

}  // namespace sorvel::persistence
