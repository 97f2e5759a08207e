// The authorship certificate an export marks: read from the book's `provenance.json` as the
// ledger reads it, for the print PDF and the EPUB alike.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace sorvel::exporting {

// What an export's provenance mark is built from.
struct ExportCertificate {
  std::string id;
  std::string verify_url;
  bool operator==(const ExportCertificate&) const = default;
};

// The stored certificate's id and address when the author asked for the mark in exports and the
// certificate is not revoked; otherwise nothing.
std::optional<ExportCertificate> provenance_certificate_for_exports(const std::filesystem::path& project);

}  // namespace sorvel::exporting
