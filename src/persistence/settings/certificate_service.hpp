// The address of the authorship certificate service, kept under the key "certificateService" in
// service_addresses.json beside app_settings.json (like the web-font host, outside `AppSettings`,
// whose keys and answers stay as the window knows them). Only an https address
// is ever used: a request for a certificate carries the book's writing record.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "json/result.hpp"

namespace sorvel::persistence {

inline constexpr std::string_view kDefaultCertificateService = "https://certify.sorvel.app/v1/certificates";
inline constexpr std::string_view kCertificateServiceNotHttps =
    "The certificate service's address must be an https address, such as "
    "https://certify.sorvel.app/v1/certificates.";

// "https://", a host name (letters, digits, dots, hyphens), an optional port and an optional
// path; no credentials, query, fragment or blanks. Nothing for any other text.
std::optional<std::string> usable_certificate_service(std::string_view text);

// The stored address as written, when the file holds one.
std::optional<std::string> stored_certificate_service(const std::filesystem::path& folder);

// The address to send a request to: the stored one, or the default when none is stored; a
// stored address that is not https is refused, so nothing is sent to it.
Result<std::string> read_certificate_service(const std::filesystem::path& folder);

// Checks and stores a new address; an empty text goes back to the default. The settings file is
// not touched.
Result<void> write_certificate_service(const std::filesystem::path& folder, std::string_view address);

}  // namespace sorvel::persistence
