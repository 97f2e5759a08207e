/*
 * Maps the records of the authorship ledger to and from JSON, with one table per record that pairs
 * each member with its key in written order. The tables of stored data (events, certificate, root
 * file, segment and installation id) refuse unknown keys; those of reports and results use the
 * default options. They build on one another: root file and segment hold lists of events, and the
 * summary, chain check and export hold reports or whole stored records, so a change to an inner
 * table shows in every record around it. No hash is computed or checked here: `prevHash`, `hash`
 * and `head` are carried as plain text.
 */
#include "model/ledger/ledger.hpp"

namespace sorvel::model {
namespace j = sorvel::json;

// `kind` and `aiKind` name their own field descriptions, so that a parsed value may give them as a
// word or as a one-key object. That description is the fourth argument, which is why `kind` spells
// out its presence and an empty write option before it. Renaming a key here would make existing
// ledgers unreadable, since the old key would then be an unknown one.
SORVEL_JSON_RECORD_TABLE(LedgerEvent, "LedgerEvent", j::refuse_unknown_keys(),
                         j::field<&LedgerEvent::seq>("seq"), j::field<&LedgerEvent::ts>("ts"),
                         j::field<&LedgerEvent::kind>("kind", j::required, {}, &event_kind_field_ops),
                         j::field<&LedgerEvent::section_id>("sectionId", j::optional, j::null_when_absent),
                         j::field<&LedgerEvent::words_added>("wordsAdded"),
                         j::field<&LedgerEvent::words_removed>("wordsRemoved"),
                         j::field<&LedgerEvent::paste_words>("pasteWords"),
                         j::field<&LedgerEvent::ai_kind>("aiKind", j::optional, j::null_when_absent,
                                                         &optional_ai_kind_field_ops),
                         j::field<&LedgerEvent::span_words>("spanWords"),
                         j::field<&LedgerEvent::prev_hash>("prevHash"), j::field<&LedgerEvent::hash>("hash"));

// `revoked` is the one key that may be left out. `token` is a plain string with no null form, so
// its key is written even where a certificate is shown without its token, as in the summary.
SORVEL_JSON_RECORD_TABLE(Certificate, "Certificate", j::refuse_unknown_keys(),
                         j::field<&Certificate::id>("id"), j::field<&Certificate::token>("token"),
                         j::field<&Certificate::issued_at>("issuedAt"),
                         j::field<&Certificate::verify_url>("verifyUrl"),
                         j::field<&Certificate::revoked>("revoked", j::defaulted));

// The certificate alone may be missing: a file without the key and one with `"certificate":null`
// both read as none, and none is written back as null. The other initializers of the struct, such
// as `enabled` true, serve a book that has no file; they do not fill gaps in a file that exists.
SORVEL_JSON_RECORD_TABLE(
    ProvenanceFile, "ProvenanceFile", j::refuse_unknown_keys(), j::field<&ProvenanceFile::version>("version"),
    j::field<&ProvenanceFile::enabled>("enabled"),
    j::field<&ProvenanceFile::mark_in_exports>("markInExports"), j::field<&ProvenanceFile::salt>("salt"),
    j::field<&ProvenanceFile::events>("events"), j::field<&ProvenanceFile::head>("head"),
    j::field<&ProvenanceFile::certificate>("certificate", j::optional_defaulted, j::null_when_absent));

// A segment without `sentAt` reads the same as one where it is null. Because unknown keys are
// refused, a key added here makes new segments unreadable to any reader that still has the shorter
// table, and it also appears in each exported segment.
SORVEL_JSON_RECORD_TABLE(
    SegmentFile, "SegmentFile", j::refuse_unknown_keys(), j::field<&SegmentFile::version>("version"),
    j::field<&SegmentFile::segment_id>("segmentId"), j::field<&SegmentFile::device_key>("deviceKey"),
    j::field<&SegmentFile::device_name>("deviceName"), j::field<&SegmentFile::platform>("platform"),
    j::field<&SegmentFile::nonce>("nonce"), j::field<&SegmentFile::salt>("salt"),
    j::field<&SegmentFile::events>("events"), j::field<&SegmentFile::head>("head"),
    j::field<&SegmentFile::sent_at>("sentAt", j::optional_defaulted, j::null_when_absent));

// Strict although it has a single key: `{"installId":"a","x":1}` is refused rather than read with
// `x` dropped.
SORVEL_JSON_RECORD_TABLE(StoredProvenanceDevice, "StoredProvenanceDevice", j::refuse_unknown_keys(),
                         j::field<&StoredProvenanceDevice::install_id>("installId"));

// `brokenAtSeq` is null when there is no break to name, because 0 is itself a value a sequence
// number can hold. The table does not tie it to `intact`; whoever fills the record must keep the
// two in agreement.
SORVEL_JSON_RECORD_TABLE(
    ChainReport, "ChainReport", j::RecordOptions{}, j::field<&ChainReport::chain_id>("chainId"),
    j::field<&ChainReport::device_key>("deviceKey", j::optional, j::null_when_absent),
    j::field<&ChainReport::device_name>("deviceName"), j::field<&ChainReport::platform>("platform"),
    j::field<&ChainReport::event_count>("eventCount"), j::field<&ChainReport::intact>("intact"),
    j::field<&ChainReport::broken_at_seq>("brokenAtSeq", j::optional, j::null_when_absent));

// Unlike a chain report or a session, a device report must have a `deviceKey`. Both times may be
// null, so a device without events can still be listed, with `eventCount` 0.
SORVEL_JSON_RECORD_TABLE(
    DeviceReport, "DeviceReport", j::RecordOptions{}, j::field<&DeviceReport::device_key>("deviceKey"),
    j::field<&DeviceReport::device_name>("deviceName"), j::field<&DeviceReport::platform>("platform"),
    j::field<&DeviceReport::this_device>("thisDevice"),
    j::field<&DeviceReport::session_count>("sessionCount"),
    j::field<&DeviceReport::event_count>("eventCount"),
    j::field<&DeviceReport::first_ts>("firstTs", j::optional, j::null_when_absent),
    j::field<&DeviceReport::last_ts>("lastTs", j::optional, j::null_when_absent),
    j::field<&DeviceReport::sent_at>("sentAt", j::optional, j::null_when_absent),
    j::field<&DeviceReport::intact>("intact"),
    j::field<&DeviceReport::broken_at_seq>("brokenAtSeq", j::optional, j::null_when_absent));

// Carries the device's key but not its name, so a reader finds the name in the device reports. A
// session with no end held is written with `"endTs":null`, not without the key.
SORVEL_JSON_RECORD_TABLE(LedgerSession, "LedgerSession", j::RecordOptions{},
                         j::field<&LedgerSession::device_key>("deviceKey", j::optional, j::null_when_absent),
                         j::field<&LedgerSession::start_ts>("startTs"),
                         j::field<&LedgerSession::end_ts>("endTs", j::optional, j::null_when_absent),
                         j::field<&LedgerSession::words_added>("wordsAdded"),
                         j::field<&LedgerSession::words_removed>("wordsRemoved"));

// Only the key and the sequence number can be null; a record whose device is not known still needs
// strings for its name and platform, if only empty ones.
SORVEL_JSON_RECORD_TABLE(FlaggedRecord, "FlaggedRecord", j::RecordOptions{},
                         j::field<&FlaggedRecord::device_key>("deviceKey", j::optional, j::null_when_absent),
                         j::field<&FlaggedRecord::device_name>("deviceName"),
                         j::field<&FlaggedRecord::platform>("platform"),
                         j::field<&FlaggedRecord::reason>("reason"),
                         j::field<&FlaggedRecord::broken_at_seq>("brokenAtSeq", j::optional,
                                                                 j::null_when_absent));

// `aiCounts` is a string-keyed map, so it becomes an object, its keys in the map's sorted order,
// while `devices`, `chains`, `sessions` and `setAside` are arrays written through the tables
// above.
SORVEL_JSON_RECORD_TABLE(
    LedgerSummary, "LedgerSummary", j::RecordOptions{}, j::field<&LedgerSummary::enabled>("enabled"),
    j::field<&LedgerSummary::mark_in_exports>("markInExports"),
    j::field<&LedgerSummary::chain_intact>("chainIntact"),
    j::field<&LedgerSummary::event_count>("eventCount"),
    j::field<&LedgerSummary::first_ts>("firstTs", j::optional, j::null_when_absent),
    j::field<&LedgerSummary::last_ts>("lastTs", j::optional, j::null_when_absent),
    j::field<&LedgerSummary::session_count>("sessionCount"),
    j::field<&LedgerSummary::active_days>("activeDays"), j::field<&LedgerSummary::words_added>("wordsAdded"),
    j::field<&LedgerSummary::words_removed>("wordsRemoved"),
    j::field<&LedgerSummary::paste_count>("pasteCount"), j::field<&LedgerSummary::paste_words>("pasteWords"),
    j::field<&LedgerSummary::largest_paste_words>("largestPasteWords"),
    j::field<&LedgerSummary::import_count>("importCount"), j::field<&LedgerSummary::ai_counts>("aiCounts"),
    j::field<&LedgerSummary::max_ai_span_words>("maxAiSpanWords"),
    j::field<&LedgerSummary::certificate>("certificate", j::optional, j::null_when_absent),
    j::field<&LedgerSummary::devices>("devices"), j::field<&LedgerSummary::chains>("chains"),
    j::field<&LedgerSummary::sessions>("sessions"), j::field<&LedgerSummary::set_aside>("setAside"));

// The outer `brokenAtSeq` does not say which chain it belongs to; the entries of `chains` carry
// the id together with their own break.
SORVEL_JSON_RECORD_TABLE(LedgerChainCheck, "LedgerChainCheck", j::RecordOptions{},
                         j::field<&LedgerChainCheck::intact>("intact"),
                         j::field<&LedgerChainCheck::broken_at_seq>("brokenAtSeq", j::optional,
                                                                    j::null_when_absent),
                         j::field<&LedgerChainCheck::chains>("chains"));

// The verdict stands beside the segment, not inside it: the segment's table refuses unknown keys,
// so an `intact` among its members would stop it from being read back as a stored segment.
SORVEL_JSON_RECORD_TABLE(LedgerExportSegment, "LedgerExportSegment", j::RecordOptions{},
                         j::field<&LedgerExportSegment::intact>("intact"),
                         j::field<&LedgerExportSegment::broken_at_seq>("brokenAtSeq", j::optional,
                                                                       j::null_when_absent),
                         j::field<&LedgerExportSegment::segment>("segment"));

// `earlierRecord` is a whole root file in its stored form, with its verdict kept outside it as for
// the segments. `setAside` holds raw JSON values, so entries that fit no record can still be
// exported. `devices` holds segments here, where the summary's key of the same name holds device
// reports.
SORVEL_JSON_RECORD_TABLE(LedgerExport, "LedgerExport", j::RecordOptions{},
                         j::field<&LedgerExport::format>("format"),
                         j::field<&LedgerExport::ledger_head>("ledgerHead"),
                         j::field<&LedgerExport::ledger_head_recipe>("ledgerHeadRecipe"),
                         j::field<&LedgerExport::earlier_record>("earlierRecord"),
                         j::field<&LedgerExport::earlier_record_intact>("earlierRecordIntact"),
                         j::field<&LedgerExport::flagged_records>("flaggedRecords"),
                         j::field<&LedgerExport::devices>("devices"),
                         j::field<&LedgerExport::set_aside>("setAside"));

// `setAside` is a count here, but a list of flagged records in the summary and a list of raw
// values in the export, so code reading these results cannot share one type for the key.
SORVEL_JSON_RECORD_TABLE(LedgerMergeResult, "LedgerMergeResult", j::RecordOptions{},
                         j::field<&LedgerMergeResult::added>("added"),
                         j::field<&LedgerMergeResult::extended>("extended"),
                         j::field<&LedgerMergeResult::set_aside>("setAside"));

// The payload is JSON text held in a string, so it is written quoted and escaped, as in
// `{"payloadJson":"{\"a\":1}"}`, and a reader has to parse it a second time. Its exact characters
// survive the trip, which a nested object would not promise.
SORVEL_JSON_RECORD_TABLE(CertificateRequestResult, "CertificateRequestResult", j::RecordOptions{},
                         j::field<&CertificateRequestResult::payload_json>("payloadJson"));

}  // namespace sorvel::model
