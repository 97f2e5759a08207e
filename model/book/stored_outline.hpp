// How the save guard reads the outline of a stored `book.json` (the `sections` of the stored
// book, of its box-set books and of each section, and each section's `nodes`) when the reduced
// records (`StoredBookView` and the records it holds) cannot read it.
//
// The book reader accepts a section or a content node in its positional form too: the kind
// first, then the record's fields in declared order, and it skips the keys a section's kind
// does not hold. The guard reads such an element where the book reader does, and of a key the
// kind does not hold whatever reads as an outline, so that a file the book opened from is never
// one the guard cannot read. Any other element is read as the reduced records read it.
#pragma once

#include <string_view>

#include "json/result.hpp"

namespace sorvel::model {

struct StoredBookView;

// The stored book read as the book reader reads it, for a file the reduced records refuse: the
// outline's positional elements by their kind, and a keyed section's own keys by its kind.
Result<StoredBookView> read_stored_book_as_opened(std::string_view text);

}  // namespace sorvel::model
