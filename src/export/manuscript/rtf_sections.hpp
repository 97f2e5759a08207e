// The RTF of sections, blocks and text runs, shared by every writer of RTF manuscripts.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "model/book/book.hpp"

namespace sorvel::exporting {

// Bold, italic and underline as control words around the escaped text; a size of its own as
// a font-size group in half-points. Other marks have no RTF form here.
std::string rtf_run_markup(const model::TextRun& run);
std::string runs_rtf(const std::vector<model::TextRun>& runs);
// One plain paragraph per text.
std::string texts_rtf_paragraphs(const std::vector<std::string>& texts);
// The RTF of one block (paragraphs, headings, scene breaks, quotes, verse, lists and footnotes
// by their own rules; every other block by its plain text lines).
std::string rtf_content_node(const model::ContentNode& node);
// Appends the section, its heading first (front and back matter titled in the book's language),
// and for a volume its child sections.
void write_sections_rtf(const model::Section& section, std::string& out, std::string_view language = "en");

}  // namespace sorvel::exporting
