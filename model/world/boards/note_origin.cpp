// Field table of a board note's origin.
#include "model/world/boards/note_origin.hpp"

namespace sorvel::model {
namespace j = sorvel::json;

SORVEL_JSON_RECORD_TABLE(WorldNoteOrigin, "WorldNoteOrigin", j::RecordOptions{},
                         j::field<&WorldNoteOrigin::book_id>("bookId", j::defaulted, j::omit_empty),
                         j::field<&WorldNoteOrigin::section_id>("sectionId", j::defaulted, j::omit_empty),
                         j::field<&WorldNoteOrigin::section_title>("sectionTitle", j::defaulted,
                                                                   j::omit_empty),
                         j::field<&WorldNoteOrigin::surface>("surface", j::defaulted, j::omit_empty),
                         j::field<&WorldNoteOrigin::captured_at>("capturedAt", j::defaulted, j::omit_empty));

}  // namespace sorvel::model
