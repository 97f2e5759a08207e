#include "src/persistence/settings/service_addresses.hpp"

#include "json/text.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/folder_walks.hpp"
#include "src/persistence/files/reads/json_files.hpp"
#include "src/persistence/settings/app_settings.hpp"

namespace sorvel::persistence {
namespace {

constexpr std::string_view kWebFontHostKey = "webFontHost";
constexpr std::string_view kCertificateServiceKey = "certificateService";

// The two keys of one JSON document, each only when it holds a string.
ServiceAddresses addresses_in(const std::filesystem::path& path) {
  auto text = read_stored_text(path, false, FileKind::Settings, Links::Follow);
  if (!text) return {};
  auto parsed = json::parse(*text);
  if (!parsed || !parsed->is_object()) return {};
  auto text_of = [&](std::string_view key) -> std::optional<std::string> {
    const json::Value* value = parsed->find(key);
    if (value == nullptr || !value->is_string()) return std::nullopt;
    return value->as_string();
  };
  return ServiceAddresses{text_of(kWebFontHostKey), text_of(kCertificateServiceKey)};
}

// Whether service_addresses.json exists; an error when that cannot be told.
Result<bool> addresses_file_exists(const std::filesystem::path& folder) {
  auto info = followed_metadata(folder / kServiceAddressesFile);
  if (!info) return std::move(info).take_error();
  return info->has_value();
}

}  // namespace

ServiceAddresses read_service_addresses(const std::filesystem::path& folder) {
  auto exists = addresses_file_exists(folder);
  if (!exists) return {};
  return addresses_in(folder / (*exists ? kServiceAddressesFile : kAppSettingsFile));
}

ProjectStatus write_service_addresses(const std::filesystem::path& folder, const ServiceAddresses& addresses) {
  if (auto made = make_folders(folder); !made) return ProjectError::io(made.error());
  std::string text = "{";
  bool first = true;
  // Written in a fixed order, the web-font host first.
  for (std::string_view key : {kWebFontHostKey, kCertificateServiceKey}) {
    const std::optional<std::string>& value =
        key == kWebFontHostKey ? addresses.web_font_host : addresses.certificate_service;
    if (!value) continue;
    text += first ? "\n  " : ",\n  ";
    first = false;
    json::append_quoted(text, key);
    text += ": ";
    json::append_quoted(text, *value);
  }
  text += first ? "}" : "\n}";
  return write_stored_text(folder / kServiceAddressesFile, text);
}

ProjectStatus keep_service_addresses_before_settings_save(const std::filesystem::path& folder) {
  auto exists = addresses_file_exists(folder);
  if (!exists) return ProjectError::io(exists.error());
  if (*exists) return project_ok();
  const ServiceAddresses old = addresses_in(folder / kAppSettingsFile);
  if (!old.web_font_host && !old.certificate_service) return project_ok();
  return write_service_addresses(folder, old);
}

}  // namespace sorvel::persistence
