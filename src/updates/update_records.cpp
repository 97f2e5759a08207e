/*
 * Ties the fields of the self-update records to their JSON keys, with one table for each record
 * declared in the header. The key texts are the names used in the JSON, so they must stay as they
 * are when a C++ field is renamed.
 */
#include "src/updates/update_records.hpp"

namespace sorvel::updates {
namespace j = sorvel::json;

SORVEL_JSON_RECORD_TABLE(ReleasePlatform, "ReleasePlatform", j::RecordOptions{},
                         j::field<&ReleasePlatform::url>("url"),
                         j::field<&ReleasePlatform::signature>("signature"));

// The optional members carry no null_when_absent here, unlike the version and the total in the
// tables below.
SORVEL_JSON_RECORD_TABLE(ReleaseManifest, "ReleaseManifest", j::RecordOptions{},
                         j::field<&ReleaseManifest::version>("version"),
                         j::field<&ReleaseManifest::notes>("notes"),
                         j::field<&ReleaseManifest::pub_date>("pub_date"),
                         j::field<&ReleaseManifest::platforms>("platforms"),
                         j::field<&ReleaseManifest::url>("url"),
                         j::field<&ReleaseManifest::signature>("signature"));

// Only this record has a key spelled differently from its field: "installerOnly" for
// installer_only.
SORVEL_JSON_RECORD_TABLE(DesktopUpdateStatus, "DesktopUpdateStatus", j::RecordOptions{},
                         j::field<&DesktopUpdateStatus::supported>("supported"),
                         j::field<&DesktopUpdateStatus::version>("version", j::null_when_absent),
                         j::field<&DesktopUpdateStatus::downloaded>("downloaded"),
                         j::field<&DesktopUpdateStatus::installer_only>("installerOnly"));

SORVEL_JSON_RECORD_TABLE(DownloadProgress, "DownloadProgress", j::RecordOptions{},
                         j::field<&DownloadProgress::downloaded>("downloaded"),
                         j::field<&DownloadProgress::total>("total", j::null_when_absent));

}  // namespace sorvel::updates
