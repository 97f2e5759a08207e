/*
 * Reads the web-font host from one of two files, chosen by whether service_addresses.json exists:
 * if it does, the settings file is not consulted, even when the address file holds no host. Before
 * the settings are saved, a host still kept among them is copied into the address file, which from
 * then on is the one read.
 */
#include "src/persistence/settings/service_addresses.hpp"

#include "json/text.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/folder_walks.hpp"
#include "src/persistence/files/reads/json_files.hpp"
#include "src/persistence/settings/app_settings.hpp"

namespace sorvel::persistence {
namespace {

constexpr std::string_view kWebFontHostKey = "webFontHost";

// The key of one JSON document, only when it holds a string.
ServiceAddresses addresses_in(const std::filesystem::path& path) {
  auto text = read_stored_text(path, false, FileKind::Settings, Links::Follow);
  // An unreadable file, text that is not JSON and a document that is not an object all look the
  // same to the caller as a file with no address.
  if (!text) return {};
  auto parsed = json::parse(*text);
  if (!parsed || !parsed->is_object()) return {};
  auto text_of = [&](std::string_view key) -> std::optional<std::string> {
    const json::Value* value = parsed->find(key);
    // A value of another type, such as a number or null, counts as absent.
    if (value == nullptr || !value->is_string()) return std::nullopt;
    return value->as_string();
  };
  return ServiceAddresses{text_of(kWebFontHostKey)};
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
  // When existence cannot be told, the settings file is not tried either, as its host could be out
  // of date.
  if (!exists) return {};
  return addresses_in(folder / (*exists ? kServiceAddressesFile : kAppSettingsFile));
}

ProjectStatus write_service_addresses(const std::filesystem::path& folder,
                                      const ServiceAddresses& addresses) {
  if (auto made = make_folders(folder); !made) return ProjectError::io(made.error());
  // Without a host the file is still written, as "{}". Its presence keeps read_service_addresses
  // from falling back to an old host in the settings file.
  std::string text = "{";
  if (addresses.web_font_host) {
    text += "\n  ";
    json::append_quoted(text, kWebFontHostKey);
    text += ": ";
    json::append_quoted(text, *addresses.web_font_host);
    text += "\n";
  }
  text += "}";
  return write_stored_text(folder / kServiceAddressesFile, text);
}

// Must run before the settings file is replaced, since that save drops the old key.
ProjectStatus keep_service_addresses_before_settings_save(const std::filesystem::path& folder) {
  auto exists = addresses_file_exists(folder);
  if (!exists) return ProjectError::io(exists.error());
  // An existing address file wins and is never overwritten with the older value.
  if (*exists) return project_ok();
  const ServiceAddresses old = addresses_in(folder / kAppSettingsFile);
  if (!old.web_font_host) return project_ok();
  return write_service_addresses(folder, old);
}

}  // namespace sorvel::persistence
