// Field table of a board note's origin.
#include "model/world/boards/note_origin.hpp"

#include "json/field_identifiers.hpp"

namespace sorvel::model {
namespace j = sorvel::json;

// The order of the entries sets the field numbers, from bookId 0 to capturedAt 4. Every key may be
// missing and empty fields are not written, so an origin with just a book id is written as that
// one key.
SORVEL_JSON_RECORD_TABLE(WorldNoteOrigin, "WorldNoteOrigin", j::RecordOptions{},
                         j::field<&WorldNoteOrigin::book_id>("bookId", j::defaulted, j::omit_empty),
                         j::field<&WorldNoteOrigin::section_id>("sectionId", j::defaulted, j::omit_empty),
                         j::field<&WorldNoteOrigin::section_title>("sectionTitle", j::defaulted,
                                                                   j::omit_empty),
                         j::field<&WorldNoteOrigin::surface>("surface", j::defaulted, j::omit_empty),
                         j::field<&WorldNoteOrigin::captured_at>("capturedAt", j::defaulted, j::omit_empty));

Result<std::size_t> world_note_origin_field_from_key(std::string_view key) {
  auto field = j::field_number_of_key(sorvel_json_record_info_WorldNoteOrigin, key);
  // An unknown key yields kNoField instead of an error.
  return field ? field : Result<std::size_t>(j::kNoField);
}
namespace {
// Nothing reads this constant; its initialiser runs to tie the lookup above to the table.
[[maybe_unused]] const bool kNoteOriginKeys =
    j::identify_fields_by(sorvel_json_record_info_WorldNoteOrigin, world_note_origin_field_from_key);
}  // namespace

}  // namespace sorvel::model
