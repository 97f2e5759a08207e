#include "src/persistence/settings/app_settings.hpp"

#include "json/text.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/folder_walks.hpp"
#include "src/persistence/files/reads/json_files.hpp"
#include "src/persistence/settings/certificate_service.hpp"
#include "src/persistence/settings/web_font_host.hpp"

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
  // Settings are not guarded by the storage lock: the atomic replacement keeps reads whole.
  auto settings = parse_json_file<AppSettings>(path, FileKind::Settings, Links::Follow);
  if (!settings) return make_error(settings.error_text());
  return std::move(*settings);
}

namespace {

ProjectStatus write_with(const std::filesystem::path& folder, const AppSettings& settings,
                         const std::optional<std::string>& certificate_service) {
  if (auto made = make_folders(folder); !made) return ProjectError::io(made.error());
  // The keys that share the file but not the record follow the record's keys.
  std::string text = json::write_pretty(settings);
  std::string members;
  auto add = [&](std::string_view key, const std::optional<std::string>& value) {
    if (!value) return;
    members += ",\n  \"" + std::string(key) + "\": ";
    json::append_quoted(members, *value);
  };
  add(kWebFontHostKey, stored_web_font_host(folder));
  add(kCertificateServiceKey, certificate_service);
  if (members.empty()) return write_json_file(folder / kAppSettingsFile, settings);
  text.insert(text.rfind("\n}"), members);
  return write_stored_text(folder / kAppSettingsFile, text);
}

}  // namespace

ProjectStatus write_app_settings(const std::filesystem::path& folder, const AppSettings& settings) {
  return write_with(folder, settings, stored_certificate_service(folder));
}

ProjectStatus write_app_settings(const std::filesystem::path& folder, const AppSettings& settings,
                                 const std::string& certificate_service) {
  return write_with(folder, settings,
                    certificate_service.empty() ? std::nullopt : std::optional(certificate_service));
}

}  // namespace sorvel::persistence
