// The address of the public web-font service, kept under the key "webFontHost" in
// service_addresses.json beside app_settings.json. It is not part of `AppSettings`: that
// record's keys, positional form and answers stay exactly as the window knows them.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace sorvel::persistence {

inline constexpr std::string_view kDefaultWebFontHost = "https://fonts.googleapis.com";

// An https origin ("https://name" or "https://name:port", no path, query, user or blanks);
// the trailing "/" is dropped. Nothing for any other text.
std::optional<std::string> usable_web_font_host(std::string_view text);

// The stored host when the file holds a usable one, else the default. Never fails.
std::string read_web_font_host(const std::filesystem::path& folder);

// The stored value of the key as written, when the file holds one (for carrying it over).
std::optional<std::string> stored_web_font_host(const std::filesystem::path& folder);

}  // namespace sorvel::persistence
