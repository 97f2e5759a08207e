// Rewrites a saved PDF's document title and author as Unicode text strings (UTF-16BE with its
// byte-order mark) when they hold more than ASCII, so viewers and printers show "—" and accents
// as written rather than as the writer's single-byte form.
#pragma once

#include <string>
#include <string_view>

#include "json/result.hpp"
#include "model/book/book.hpp"

namespace sorvel::domain {

// The bytes of the PDF text string of the writer (`pdfwriter::pdf_text_string`): FE FF and the
// text in UTF-16BE, characters above U+FFFF as surrogate pairs, a malformed byte as U+FFFD.
std::string utf16be_text_string(std::string_view utf8);

// The bytes unchanged when the title and the book's author name are plain ASCII and the book
// carries no branch mark; otherwise the document saved again with /Title (always for a book with
// a branch mark) and /Author (when not ASCII) of its information dictionary replaced. Fails with
// qpdf's account when the file has no /Info reference to a dictionary.
Result<std::string> fix_pdf_title_author(const model::Book& book, std::string bytes, std::string_view title);

}  // namespace sorvel::domain
