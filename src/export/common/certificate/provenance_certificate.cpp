#include "src/export/common/certificate/provenance_certificate.hpp"

#include "src/persistence/provenance/provenance_store.hpp"

namespace sorvel::exporting {

std::optional<ExportCertificate> provenance_certificate_for_exports(const std::filesystem::path& project) {
  // A damaged file is set aside by the read and counts as no mark.
  model::ProvenanceFile file = persistence::load_provenance_file(project);
  auto& certificate = file.certificate;
  if (!file.mark_in_exports || !certificate || certificate->revoked) return std::nullopt;
  return ExportCertificate{std::move(certificate->id), std::move(certificate->verify_url)};
}

}  // namespace sorvel::exporting
