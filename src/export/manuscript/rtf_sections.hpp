// The RTF of sections, blocks and text runs, shared by every writer of RTF manuscripts.
#pragma once

#include <string>
#include <vector>

#include "model/book/book.hpp"

namespace sorvel::exporting {

// Bold, italic and underline as control words around the escaped text; a size of its own as
// a font-size group in half-points. Other marks have no RTF form here.
std::string rtf_run_markup(const model::TextRun& run);
std::string runs_rtf(const std::vector<model::TextRun>& runs);
// One plain paragraph per text.
std::string texts_rtf_paragraphs(const std::vector<std::string>& texts);
// Appends the section, its heading first, and for a volume its child sections.
void write_sections_rtf(const model::Section& section, std::string& out);

}  // namespace sorvel::exporting
