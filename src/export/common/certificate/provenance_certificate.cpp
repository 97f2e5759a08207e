#include "src/export/common/certificate/provenance_certificate.hpp"

#include "src/persistence/provenance/provenance_store.hpp"

namespace sorvel::exporting {

std::optional<model::LedgerCertificate> provenance_certificate_for_exports(
    const std::filesystem::path& project) {
  // A damaged file is set aside by the read and counts as no mark.
  model::ProvenanceFile file = persistence::load_provenance_file(project);
  auto& certificate = file.certificate;
  // Only an https address goes into a printed book: the file may have been edited by hand, and a
  // reader who scans the mark must land where the certificate service verifies it.
  if (!file.mark_in_exports || !certificate || certificate->revoked.value_or(false) ||
      !certificate->verify_url.starts_with("https://")) {
    return std::nullopt;
  }
  return std::move(*certificate);
}

}  // namespace sorvel::exporting
