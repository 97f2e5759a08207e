// The table directory of an sfnt font (TrueType or OpenType): replacing one table's bytes and
// repairing every checksum the format carries (each table's and head.checkSumAdjustment).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "pdfwriter/pdf_result.hpp"

namespace sorvel::pdfwriter {

// The font with the table of that tag replaced (or added when absent).
PdfResult<std::string> replace_font_table(std::string_view font, std::string_view tag,
                                          std::string_view table);
// The bytes of one table, empty when absent or out of bounds.
std::string_view font_table(std::string_view font, std::string_view tag);
// Whether every table checksum and the whole-font adjustment are right.
bool font_checksums_valid(std::string_view font);

}  // namespace sorvel::pdfwriter
