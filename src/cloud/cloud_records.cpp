/*
 * Ties the fields of the cloud records to their JSON keys and makes CloudError values. The
 * CloudError table works both ways: check_cloud_status reads the service's errors through it, and
 * cloud_error_value writes errors for the front end.
 */
#include "src/cloud/cloud_records.hpp"

namespace sorvel::cloud_sync {
namespace j = sorvel::json;

SORVEL_JSON_RECORD_TABLE(CloudBookMetadata, "CloudBookMetadata", j::RecordOptions{},
                         j::field<&CloudBookMetadata::id>("id"),
                         j::field<&CloudBookMetadata::project_id>("project_id"),
                         j::field<&CloudBookMetadata::title>("title"),
                         j::field<&CloudBookMetadata::revision>("revision"),
                         j::field<&CloudBookMetadata::sha256>("sha256"),
                         j::field<&CloudBookMetadata::size_bytes>("size_bytes"),
                         j::field<&CloudBookMetadata::updated_at>("updated_at"));

// The book is optional: require_current_revision fills it with the current metadata on a conflict,
// and cloud_error_from_text leaves it empty.
SORVEL_JSON_RECORD_TABLE(CloudError, "CloudError", j::RecordOptions{}, j::field<&CloudError::code>("code"),
                         j::field<&CloudError::detail>("detail"), j::field<&CloudError::status>("status"),
                         j::field<&CloudError::book>("book"));

SORVEL_JSON_RECORD_TABLE(HistoryRecord, "HistoryRecord", j::RecordOptions{},
                         j::field<&HistoryRecord::project_id>("project_id"),
                         j::field<&HistoryRecord::reason>("reason"),
                         j::field<&HistoryRecord::created_at>("created_at"));

CloudError cloud_error_from_text(std::string detail) {
  // The explicit string is needed because a string_view does not convert to std::string by itself.
  return CloudError{std::string(kLocalCloudError), std::move(detail), std::nullopt, std::nullopt};
}

json::Value cloud_error_value(const CloudError& error) { return j::to_value(error); }

}  // namespace sorvel::cloud_sync
