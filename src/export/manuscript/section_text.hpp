// One section of the manuscript as a whole text: Markdown as the Markdown writer gives it (its
// paragraphs, list items and quotes written to read back exactly), or
// a complete RTF document whose last character is its closing brace.
#pragma once

#include <string>
#include <string_view>

#include "model/book/book.hpp"

namespace sorvel::exporting {

enum class SectionTextFormat { markdown, rtf };

inline constexpr std::string_view kRtfDocumentHeader =
    "{\\rtf1\\ansi\\deff0 {\\fonttbl {\\f0 Times New Roman;}} ";

std::string render_section_text(const model::Section& section, std::string_view language,
                                SectionTextFormat format);

}  // namespace sorvel::exporting
