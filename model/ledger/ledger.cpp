#include "model/ledger/ledger.hpp"

namespace sorvel::model {
namespace j = sorvel::json;

SORVEL_JSON_RECORD_TABLE(LedgerEvent, "LedgerEvent", j::refuse_unknown_keys(),
                         j::field<&LedgerEvent::seq>("seq"), j::field<&LedgerEvent::ts>("ts"),
                         j::field<&LedgerEvent::kind>("kind"),
                         j::field<&LedgerEvent::section_id>("sectionId", j::optional, j::null_when_absent),
                         j::field<&LedgerEvent::words_added>("wordsAdded"),
                         j::field<&LedgerEvent::words_removed>("wordsRemoved"),
                         j::field<&LedgerEvent::paste_words>("pasteWords"),
                         j::field<&LedgerEvent::ai_kind>("aiKind", j::optional, j::null_when_absent),
                         j::field<&LedgerEvent::span_words>("spanWords"),
                         j::field<&LedgerEvent::prev_hash>("prevHash"), j::field<&LedgerEvent::hash>("hash"));

SORVEL_JSON_RECORD_TABLE(LedgerCertificate, "Certificate", j::refuse_unknown_keys(),
                         j::field<&LedgerCertificate::id>("id"), j::field<&LedgerCertificate::token>("token"),
                         j::field<&LedgerCertificate::issued_at>("issuedAt"),
                         j::field<&LedgerCertificate::verify_url>("verifyUrl"),
                         j::field<&LedgerCertificate::revoked>("revoked", j::optional_defaulted));

SORVEL_JSON_RECORD_TABLE(
    ProvenanceFile, "ProvenanceFile", j::refuse_unknown_keys(), j::field<&ProvenanceFile::version>("version"),
    j::field<&ProvenanceFile::enabled>("enabled"),
    j::field<&ProvenanceFile::mark_in_exports>("markInExports"), j::field<&ProvenanceFile::salt>("salt"),
    j::field<&ProvenanceFile::events>("events"), j::field<&ProvenanceFile::head>("head"),
    j::field<&ProvenanceFile::certificate>("certificate", j::optional, j::null_when_absent));

SORVEL_JSON_RECORD_TABLE(SegmentFile, "SegmentFile", j::refuse_unknown_keys(),
                         j::field<&SegmentFile::version>("version"),
                         j::field<&SegmentFile::segment_id>("segmentId"),
                         j::field<&SegmentFile::device_key>("deviceKey"),
                         j::field<&SegmentFile::device_name>("deviceName"),
                         j::field<&SegmentFile::platform>("platform"), j::field<&SegmentFile::nonce>("nonce"),
                         j::field<&SegmentFile::salt>("salt"), j::field<&SegmentFile::events>("events"),
                         j::field<&SegmentFile::head>("head"),
                         j::field<&SegmentFile::sent_at>("sentAt", j::optional, j::null_when_absent));

SORVEL_JSON_RECORD_TABLE(StoredProvenanceDevice, "StoredProvenanceDevice", j::refuse_unknown_keys(),
                         j::field<&StoredProvenanceDevice::install_id>("installId"));

}  // namespace sorvel::model
