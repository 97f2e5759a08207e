// The book as every exporter writes it: marked first when it is a branch or a branch's companion
// (title suffix and identity page), then with named styles resolved and, for the text exports,
// text frames read into their chapters. The book handed in is never changed.
#pragma once

#include <optional>

#include "json/result.hpp"
#include "model/book/book.hpp"

namespace sorvel::exporting {

// Print: nothing when the book needs no change.
Result<std::optional<model::Book>> prepare_marked_book_for_export(const model::Book& book);

// EPUB, DOCX and the manuscript formats: nothing when the book needs no change.
Result<std::optional<model::Book>> prepare_marked_book_for_text_export(const model::Book& book);

}  // namespace sorvel::exporting
