// A colour as authors type it for a plate's background: "#abc", "aabbcc" or "##AABBCC" (every
// leading "#" is skipped), three or six hexadecimal digits.
#pragma once

#include <optional>
#include <string_view>

#include "pdfwriter/pdfwriter.hpp"

namespace sorvel::print {

// Components in 0..1; none for any other text.
std::optional<pdfwriter::RgbColor> parse_color_text(std::string_view text);

}  // namespace sorvel::print
