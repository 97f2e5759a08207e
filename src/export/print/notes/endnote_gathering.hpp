// Endnotes gathered for print: a printed book cannot show a note where the author wrote it, so
// each goes to the end of its section under "Endnotes", or, when it asks for "book_end", to a
// "Notes" section at the back of the book.
#pragma once

#include <optional>

#include "model/book/book.hpp"

namespace sorvel::print {

// The back-matter section that holds the notes sent to the end of the book.
inline constexpr const char* kBookEndnotesSectionId = "__book_endnotes__";

// Whether the section, or any section inside a volume at any depth, holds an endnote block.
bool section_has_endnotes(const model::Section& section);

// The copy of the book with its endnotes gathered; nothing when the book has none.
std::optional<model::Book> gather_endnotes_for_print(const model::Book& book);

}  // namespace sorvel::print
