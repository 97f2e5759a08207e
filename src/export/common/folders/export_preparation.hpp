// The book as every exporter writes it: marked first when it is a branch or a branch's companion
// (title suffix and identity page), then with named styles resolved and, for the text exports,
// text frames read into their chapters. The book handed in is never changed.
#pragma once

#include <optional>

#include "json/result.hpp"
#include "model/book/book.hpp"

namespace sorvel::exporting {

// Marked by `mark_branch_export`, then the book's named styles resolved into its paragraphs and
// runs: nothing when the book needs no change.
Result<std::optional<model::Book>> prepare_book_for_export(const model::Book& book);

// DOCX and the manuscript formats: `prepare_book_for_export`, then every text frame read into
// its chapter (`pro_typography_frames` with the reflow flag on); nothing when neither changes
// anything.
Result<std::optional<model::Book>> prepare_book_for_text_export(const model::Book& book);

}  // namespace sorvel::exporting
