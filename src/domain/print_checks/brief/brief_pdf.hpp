// The brief PDF: a short structured document from the front end (a title, the book and its
// author, sections of labelled values with notes, a footer) laid out plainly on A4 pages in
// the two Work Sans faces the program carries.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "json/result.hpp"
#include "model/style/export_options.hpp"

namespace sorvel::domain {

// The words of the text re-flowed into lines of at most `width` characters; a longer word
// stands alone; a text without words gives one empty line.
std::vector<std::string> wrap_brief_text(std::string_view text, std::size_t width);

// The PDF's bytes; `producer` is the product name and version.
Result<std::string> render_brief_pdf(const model::BriefPdfPayload& brief, const std::string& producer);

}  // namespace sorvel::domain
