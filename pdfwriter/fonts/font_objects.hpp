// A face written into the file as a Type0 font with Identity-H, its CID font, descriptor,
// subset font program and ToUnicode map.
#pragma once

#include "pdfwriter/document_state.hpp"
#include "pdfwriter/objects/object_writer.hpp"

namespace sorvel::pdfwriter {

// The number of the Type0 font object, or the error of subsetting.
PdfResult<int> write_font(ObjectWriter& writer, std::size_t font_index, const FontState& font);

// The ToUnicode CMap of the glyph-use records.
std::string to_unicode_cmap(const GlyphUse& used);

}  // namespace sorvel::pdfwriter
