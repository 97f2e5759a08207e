// The authorship certificate an export marks: read from the book's `provenance.json` as the
// ledger reads it, for the print PDF and the EPUB alike.
#pragma once

#include <filesystem>
#include <optional>

#include "model/ledger/ledger.hpp"

namespace sorvel::exporting {

// The stored certificate when the author asked for the mark in exports and the certificate is
// not revoked; otherwise nothing.
std::optional<model::LedgerCertificate> provenance_certificate_for_exports(
    const std::filesystem::path& project);

}  // namespace sorvel::exporting
