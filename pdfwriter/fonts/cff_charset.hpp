// CID-keyed CFF outlines address glyphs through their charset (CID to glyph); a CID font
// drawn with Identity-H turns each code into a CID. The writer draws glyph ids, so a
// CID-keyed program whose CIDs are not its glyph ids gets an identity charset instead.
#pragma once

#include <string>
#include <string_view>

#include "pdfwriter/pdf_result.hpp"

namespace sorvel::pdfwriter {

// The font (an OpenType file) with its CFF charset made the identity where the CFF is
// CID-keyed and the charset is not already one; other fonts come back unchanged.
PdfResult<std::string> with_identity_cid_charset(std::string font);

}  // namespace sorvel::pdfwriter
