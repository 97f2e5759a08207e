/*
 * Maps the receipt to JSON so that older ones still read: a version 1 receipt without
 * `assetHashes` and `assetDirectories` leaves both unset, and has them as null when written again.
 * The members that may be missing stay last, since a positional record can only be cut short at
 * its end.
 */
#include "model/series/origin_receipt.hpp"

namespace sorvel::model {
namespace j = sorvel::json;

SORVEL_JSON_RECORD_TABLE(
    OriginReceipt, "OriginReceipt", j::RecordOptions{}, j::field<&OriginReceipt::version>("version"),
    j::field<&OriginReceipt::source_file>("sourceFile"),
    j::field<&OriginReceipt::source_sha256>("sourceSha256"),
    j::field<&OriginReceipt::created_at>("createdAt"), j::field<&OriginReceipt::series_id>("seriesId"),
    j::field<&OriginReceipt::world_id>("worldId"),
    j::field<&OriginReceipt::source_book_id>("sourceBookId", j::optional_defaulted, j::null_when_absent),
    j::field<&OriginReceipt::asset_hashes>("assetHashes", j::optional_defaulted, j::null_when_absent),
    j::field<&OriginReceipt::asset_directories>("assetDirectories", j::optional_defaulted,
                                                j::null_when_absent));

}  // namespace sorvel::model
