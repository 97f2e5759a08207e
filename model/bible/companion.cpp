// Field tables of the companion records.
#include "model/bible/companion.hpp"

namespace sorvel::model {
namespace j = sorvel::json;

SORVEL_JSON_RECORD_TABLE(CompanionAsset, "CompanionAsset", j::refuse_unknown_keys(),
                         j::field<&CompanionAsset::asset>("asset"),
                         j::field<&CompanionAsset::sha256>("sha256"));

SORVEL_JSON_RECORD_TABLE(CompanionSection, "CompanionSection", j::refuse_unknown_keys(),
                         j::field<&CompanionSection::source_id>("sourceId"),
                         j::field<&CompanionSection::chapter_id>("chapterId"),
                         j::field<&CompanionSection::source_hash>("sourceHash"),
                         j::field<&CompanionSection::baseline>("baseline"),
                         j::field<&CompanionSection::assets>("assets"),
                         j::field<&CompanionSection::author_owned>("authorOwned"),
                         j::field<&CompanionSection::author_deleted>("authorDeleted"));

SORVEL_JSON_RECORD_TABLE(CompanionRecord, "CompanionRecord", j::refuse_unknown_keys(),
                         j::field<&CompanionRecord::version>("version"), j::field<&CompanionRecord::id>("id"),
                         j::field<&CompanionRecord::book_id>("bookId"),
                         j::field<&CompanionRecord::world_id>("worldId"),
                         j::field<&CompanionRecord::branch_label>("branchLabel"),
                         j::field<&CompanionRecord::horizon_label>("horizonLabel"),
                         j::field<&CompanionRecord::horizon>("horizon", j::null_when_absent),
                         j::field<&CompanionRecord::sections>("sections"),
                         j::field<&CompanionRecord::managed_assets>("managedAssets"));

}  // namespace sorvel::model
