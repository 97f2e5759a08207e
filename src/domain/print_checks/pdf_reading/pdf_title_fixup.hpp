// Rewrites a saved PDF's document title and author as Unicode text strings (UTF-16BE with its
// byte-order mark) when they hold more than ASCII, so viewers and printers show "—" and accents
// as written rather than as the writer's single-byte form.
#pragma once

#include <string>
#include <string_view>

#include "json/result.hpp"

namespace sorvel::domain {

// The bytes of the PDF text string of the writer (`pdfwriter::pdf_text_string`): FE FF and the
// text in UTF-16BE, characters above U+FFFF as surrogate pairs, a malformed byte as U+FFFD.
std::string utf16be_text_string(std::string_view utf8);

// The bytes unchanged when title and author are plain ASCII (and `always_title` is off);
// otherwise the document saved again with /Title and /Author of its information dictionary
// replaced. Fails with qpdf's account when the file has no /Info reference to a dictionary.
Result<std::string> fix_pdf_title_author(std::string bytes, std::string_view title, std::string_view author,
                                         bool always_title = false);

}  // namespace sorvel::domain
