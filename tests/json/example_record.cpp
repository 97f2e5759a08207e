/*
 * Gives the example enum and record the words, keys and rules by which the JSON library reads and
 * writes them.
 */
#include "tests/json/example_record.hpp"

namespace sorvel::example {
namespace j = sorvel::json;

SORVEL_JSON_ENUM_WORDS(TextAlignment, "left", "center", "right", "justify");
// A count of 1 is not written, and its absence reads back as 1.
SORVEL_JSON_RECORD_TABLE(Note, "Note", j::RecordOptions{}, j::field<&Note::title>("title"),
                         j::field<&Note::subtitle>("subtitle"),
                         j::field<&Note::tags>("tags", j::defaulted, j::omit_empty),
                         j::field<&Note::count>("count", j::defaulted, j::omit_when_equal(1)),
                         j::field<&Note::alignment>("alignment", j::defaulted));

}  // namespace sorvel::example
