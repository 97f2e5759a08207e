// Files built into the writer: the four Times-compatible faces embedded for the standard
// Times fonts, and the ICC profile of the PDF/X output intent. Where each comes from is in
// CMakeLists.txt beside this file.
#pragma once

#include <string_view>

#include "pdfwriter/fonts/pdf_fonts.hpp"

namespace sorvel::pdfwriter {

std::string_view builtin_times_face(BuiltinFace face);
std::string_view output_intent_profile();

}  // namespace sorvel::pdfwriter
