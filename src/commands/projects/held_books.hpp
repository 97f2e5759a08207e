// A large book opened by its outline: the room gets the outline and the first chapter at once,
// and the other sections' blocks when it asks for them. The book as read stays held here until
// then, so that every block the room fetches later is the one that was read at the open.
#pragma once

#include <string>
#include <cstdint>
#include <vector>

#include "model/book/book.hpp"
#include "json/result.hpp"
#include "src/commands/projects/book_outline.hpp"

namespace sorvel::commands {

// Appends the book to `answer` with the blocks of every section left out (`"nodes":[]`) but the
// first chapter's (or, without chapters, the first section with text of its own), then
// `"unloaded"`: the left-out sections' places in reading order (volumes' sections after their
// volume), `"restFrom"` when the book's top-level sections from that index on are left out (a
// long outline: `held_rest_json` answers them), and `"held"`: the key under which the book is
// kept, with `text`, where the blocks left unparsed at the open are (`read_book_outline`).
void write_outline_and_hold(const std::string& path, model::Book book, BookText text, std::string& answer);

// The top-level sections the outline's first answer left out (from `"restFrom"` on), as an array,
// with their blocks left out as the outline leaves them; `[]` when none were.
Result<std::string> held_rest_json(const std::string& path, const std::string& held);

// The blocks of the held book (opened from `path`)'s sections at these places in reading order, as an array of
// arrays in the same order. Refused when the book is no longer held (only the last few opened
// books are) or a place is not a section with text.
Result<std::string> held_sections_json(const std::string& path, const std::string& held,
                                       const std::vector<std::uint64_t>& places);

}  // namespace sorvel::commands
