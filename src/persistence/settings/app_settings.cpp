#include "src/persistence/settings/app_settings.hpp"

#include <cstdint>

#include "json/text.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/folder_walks.hpp"
#include "src/persistence/files/reads/json_files.hpp"
#include "src/persistence/settings/service_addresses.hpp"

namespace sorvel::persistence {

namespace j = sorvel::json;

SORVEL_JSON_RECORD_TABLE(
    AppSettings, "AppSettings", j::RecordOptions{}, j::field<&AppSettings::theme>("theme"),
    j::field<&AppSettings::recent_project_paths>("recentProjectPaths"),
    j::field<&AppSettings::max_recent_projects>("maxRecentProjects"),
    j::field<&AppSettings::ai_enabled>("aiEnabled", j::defaulted),
    j::field<&AppSettings::ai_mode>("aiMode", j::optional_defaulted, j::null_when_absent),
    j::field<&AppSettings::book_render_quality>("bookRenderQuality", j::optional_defaulted,
                                                j::null_when_absent),
    j::field<&AppSettings::ui_language>("uiLanguage", j::defaulted),
    j::field<&AppSettings::default_writing_direction>("defaultWritingDirection", j::defaulted));

AppSettings default_app_settings() { return AppSettings{}; }

AppSettings read_app_settings(const std::filesystem::path& folder) {
  const std::filesystem::path path = folder / kAppSettingsFile;
  auto info = followed_metadata(path);
  if (!info || !info->has_value()) return default_app_settings();
  auto settings = read_app_settings_file(path);
  if (!settings) return default_app_settings();
  return std::move(*settings);
}

Result<AppSettings> read_app_settings_file(const std::filesystem::path& path) {
  // Settings are not guarded by the storage lock: the atomic replacement keeps reads whole. The
  // file is read whatever its size: one too large to read would give the defaults, and the next
  // save would put them in its place.
  auto text = read_whole_file(path, FileKind::Settings, Links::Follow);
  if (!text) return make_error(format_project_error(ProjectError::io(text.error())));
  if (!json::is_valid_utf8(*text))
    return make_error(format_project_error(ProjectError::io(std::string(json::kInvalidUtf8Stream))));
  auto settings = json::read_text<AppSettings>(*text);
  if (!settings) return make_error(format_project_error(ProjectError::json(settings.error())));
  return std::move(*settings);
}

ProjectStatus write_app_settings(const std::filesystem::path& folder, const AppSettings& settings) {
  if (auto made = make_folders(folder); !made) return ProjectError::io(made.error());
  // Only the eight keys are written: an address an older file kept beside them moves out first.
  // The address file is not the settings: one that cannot be looked at or written never stops
  // their save.
  (void)keep_service_addresses_before_settings_save(folder);
  return write_json_file(folder / kAppSettingsFile, settings);
}

}  // namespace sorvel::persistence
