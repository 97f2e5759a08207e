// Field tables of the library index.
#include "model/feature/library/library_index.hpp"

#include "json/field_identifiers.hpp"

namespace sorvel::model {
namespace j = sorvel::json;

// Row order does more than set the written order: library_index_entry_field_from_key answers with
// row numbers, so moving a row changes them.
SORVEL_JSON_RECORD_TABLE(
    IndexEntry, "IndexEntry", j::RecordOptions{}, j::field<&IndexEntry::project_id>("projectId"),
    j::field<&IndexEntry::project_path>("projectPath"), j::field<&IndexEntry::book_title>("bookTitle"),
    j::field<&IndexEntry::kind>("kind"), j::field<&IndexEntry::target_id>("targetId"),
    j::field<&IndexEntry::target_label>("targetLabel"), j::field<&IndexEntry::text>("text"),
    j::field<&IndexEntry::language>("language"),
    j::field<&IndexEntry::world_id>("worldId", j::optional_defaulted),
    j::field<&IndexEntry::world_file>("worldFile", j::optional_defaulted),
    j::field<&IndexEntry::world_scope>("worldScope", j::optional_defaulted),
    j::field<&IndexEntry::board_id>("boardId", j::optional_defaulted),
    j::field<&IndexEntry::book_id>("bookId", j::optional_defaulted),
    j::field<&IndexEntry::node_id>("nodeId", j::optional_defaulted),
    j::field<&IndexEntry::metadata_field>("metadataField", j::optional_defaulted),
    j::field<&IndexEntry::metadata_item_index>("metadataItemIndex", j::optional_defaulted),
    j::field<&IndexEntry::metadata_collection_text>("metadataCollectionText", j::optional_defaulted));

// Searches the table above instead of keeping a second list of keys, so the numbers follow its
// rows: "targetId" is the fifth row and gives 4.
std::size_t library_index_entry_field_from_key(std::string_view key) {
  return j::field_number_or_other(sorvel_json_record_info_IndexEntry, key);
}
namespace {
// The bool exists only so that its initializer makes this call during static initialization. The
// 17 is the number of rows and the answer for an unknown key; a new field in the table must raise
// it too.
[[maybe_unused]] const bool kIndexEntryKeys = j::identify_fields_by(
    sorvel_json_record_info_IndexEntry, j::skip_other_key<&library_index_entry_field_from_key, 17>);
}  // namespace

// `entries` must be present even when empty, whereas a missing "unavailableProjects" reads as an
// empty list, so leaving an empty one out loses nothing.
SORVEL_JSON_RECORD_TABLE(LibraryIndex, "LibraryIndex", j::RecordOptions{},
                         j::field<&LibraryIndex::version>("version"),
                         j::field<&LibraryIndex::entries>("entries"),
                         j::field<&LibraryIndex::unavailable_projects>("unavailableProjects", j::defaulted,
                                                                       j::omit_empty));

}  // namespace sorvel::model
