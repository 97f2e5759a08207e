// The address of the public web-font service the author may choose, kept in
// service_addresses.json beside app_settings.json. It is not a setting of the window:
// app_settings.json holds exactly its eight keys. Earlier versions kept the address as an extra
// key of app_settings.json; until this file exists it is still read from there, and the first
// save of the settings moves it here.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "src/persistence/projects/project_error.hpp"

namespace sorvel::persistence {

inline constexpr const char* kServiceAddressesFile = "service_addresses.json";

struct ServiceAddresses {
  std::optional<std::string> web_font_host;  // "webFontHost"

  bool operator==(const ServiceAddresses&) const = default;
};

// The stored addresses as written (a key that holds no string is absent). Never fails: a file
// that cannot be read or parsed stores nothing, and is left as it is.
ServiceAddresses read_service_addresses(const std::filesystem::path& folder);

// Creates the folder when needed and replaces the file atomically; absent keys are left out.
ProjectStatus write_service_addresses(const std::filesystem::path& folder, const ServiceAddresses& addresses);

// Before app_settings.json is saved with its eight keys alone: when this file does not exist yet
// and app_settings.json still holds the address, it is written here first, so that it is not
// lost with the old key. The caller's save goes ahead whatever this answers.
ProjectStatus keep_service_addresses_before_settings_save(const std::filesystem::path& folder);

}  // namespace sorvel::persistence
