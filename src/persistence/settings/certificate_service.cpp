/*
 * Takes an address apart by hand and applies the same check twice: before a new one is written and
 * again before one is given out for a request. An accepted address comes back exactly as it was
 * given, with no change of case or form. stored_certificate_service skips the check, so its text
 * must not be used for a request directly.
 */
#include "src/persistence/settings/certificate_service.hpp"

#include "src/persistence/settings/service_addresses.hpp"

namespace sorvel::persistence {
namespace {

// Plain range comparisons admit ASCII letters and digits alone, whatever the locale.
bool host_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
}

// '?', '#', '@' and '%' are absent here, so a query, a fragment or a percent escape fails the
// whole address.
bool path_character(char c) { return host_character(c) || c == '_' || c == '~' || c == '/'; }

}  // namespace

std::optional<std::string> usable_certificate_service(std::string_view text) {
  constexpr std::string_view scheme = "https://";
  if (!text.starts_with(scheme)) return std::nullopt;
  const std::string_view rest = text.substr(scheme.size());
  const std::size_t slash = rest.find('/');
  // With no slash, `slash` is npos and substr takes all of the rest. "host:8443/v1" splits into
  // authority "host:8443" and path "/v1".
  const std::string_view authority = rest.substr(0, slash);
  const std::string_view path = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
  const std::size_t colon = authority.find(':');
  const std::string_view name = authority.substr(0, colon);
  if (name.empty() || name.front() == '.' || name.front() == '-' || name.back() == '.') return std::nullopt;
  for (char c : name)
    if (!host_character(c)) return std::nullopt;
  if (colon != std::string_view::npos) {
    const std::string_view port = authority.substr(colon + 1);
    // A colon with nothing after it is refused. The bound of five digits, with the digit check
    // below, also means stoul can neither throw nor overflow; 65536 passes both and is stopped by
    // the range check.
    if (port.empty() || port.size() > 5) return std::nullopt;
    for (char c : port)
      if (c < '0' || c > '9') return std::nullopt;
    const unsigned long number = std::stoul(std::string(port));
    if (number == 0 || number > 65535) return std::nullopt;
  }
  for (char c : path)
    if (!path_character(c)) return std::nullopt;
  if (path.find("//") != std::string_view::npos) return std::nullopt;
  return std::string(text);
}

std::optional<std::string> stored_certificate_service(const std::filesystem::path& folder) {
  return read_service_addresses(folder).certificate_service;
}

Result<std::string> read_certificate_service(const std::filesystem::path& folder) {
  const auto stored = stored_certificate_service(folder);
  if (!stored) return std::string(kDefaultCertificateService);
  if (auto usable = usable_certificate_service(*stored)) return *usable;
  return make_error(std::string(kCertificateServiceNotHttps));
}

Result<void> write_certificate_service(const std::filesystem::path& folder, std::string_view address) {
  ServiceAddresses addresses = read_service_addresses(folder);
  // The record is read first and only this field is cleared, so the web-font host in it goes back
  // with the write. An empty `address` leaves the field unset.
  addresses.certificate_service.reset();
  if (!address.empty()) {
    addresses.certificate_service = usable_certificate_service(address);
    // Returning here comes before any write, so a refused address leaves the file as it was.
    if (!addresses.certificate_service) return make_error(std::string(kCertificateServiceNotHttps));
  }
  auto written = write_service_addresses(folder, addresses);
  if (!written) return make_error(written.error_text());
  return {};
}

}  // namespace sorvel::persistence
