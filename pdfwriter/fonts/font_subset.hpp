// The subset of a face that a document embeds: only the glyphs it drew, at their original
// glyph ids, so that the ids already in the content streams stay right.
#pragma once

#include <string>

#include "pdfwriter/document_state.hpp"

namespace sorvel::pdfwriter {

PdfResult<std::string> subset_used_glyphs(const FontState& font);

}  // namespace sorvel::pdfwriter
