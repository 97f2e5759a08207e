// The finishing touches of a saved print PDF: the writer's error as the author reads it, and the
// document information (title and author) written as Unicode text where the plain form would not
// carry them, with the branch identity suffix on a branch's title.
#pragma once

#include <string>
#include <string_view>

#include "json/result.hpp"
#include "model/book/book.hpp"
#include "pdfwriter/pdf_result.hpp"

namespace sorvel::print {

std::string pdf_error_text(const pdfwriter::PdfError& error);

// The bytes unchanged when the book has no identity label and title and author are plain ASCII;
// else the document saved again with its Title (when a label applies or it is not ASCII) and
// Author (when not ASCII) as text strings.
Result<std::string> set_pdf_document_info(std::string bytes, const model::Book& book, std::string_view title);

// `set_pdf_document_info` with the book's identity document title.
Result<std::string> stamp_pdf_document_info(const model::Book& book, std::string bytes);

}  // namespace sorvel::print
