/*
 * Picks the address that web fonts are requested from. Stored text goes through one check that
 * gives back a normalised https origin or nothing, and nothing sends the reader to the built-in
 * default.
 */
#include "src/persistence/settings/web_font_host.hpp"

#include "src/persistence/settings/service_addresses.hpp"

namespace sorvel::persistence {

std::optional<std::string> usable_web_font_host(std::string_view text) {
  constexpr std::string_view scheme = "https://";
  if (!text.starts_with(scheme)) return std::nullopt;
  std::string_view rest = text.substr(scheme.size());
  if (rest.ends_with('/')) rest.remove_suffix(1);
  if (rest.empty()) return std::nullopt;
  // Letters, digits, dots, hyphens and one port: nothing that could add a path, a query, a
  // fragment or credentials to the request built on it.
  auto colon = rest.find(':');
  std::string_view name = rest.substr(0, colon);
  if (name.empty() || name.front() == '.' || name.front() == '-') return std::nullopt;
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
    if (!ok) return std::nullopt;
  }
  if (colon != std::string_view::npos) {
    std::string_view port = rest.substr(colon + 1);
    if (port.empty() || port.size() > 5) return std::nullopt;
    for (char c : port)
      if (c < '0' || c > '9') return std::nullopt;
    // Five digits at most keep std::stoul from overflowing; "99999" gets this far and is refused
    // here, like "0".
    if (std::stoul(std::string(port)) > 65535 || std::stoul(std::string(port)) == 0) return std::nullopt;
  }
  return std::string(scheme) + std::string(rest);
}

std::optional<std::string> stored_web_font_host(const std::filesystem::path& folder) {
  return read_service_addresses(folder).web_font_host;
}

std::string read_web_font_host(const std::filesystem::path& folder) {
  if (auto stored = stored_web_font_host(folder))
    if (auto usable = usable_web_font_host(*stored)) return *usable;
  return std::string(kDefaultWebFontHost);
}

}  // namespace sorvel::persistence
