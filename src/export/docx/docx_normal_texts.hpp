// Plain texts as DOCX paragraphs in the style "Normal", one after another with nothing between
// them: the lines of blocks the DOCX writer keeps as text, and a figure it cannot embed.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "model/story/parts.hpp"

namespace sorvel::exporting {

// <w:p> with the pStyle "Normal" and one preserved, escaped run; a line feed after it.
std::string docx_normal_paragraph(std::string_view text);

std::string texts_docx_normal(const std::vector<std::string>& texts);

// The present texts only, in order.
std::string optional_texts_docx_normal(const std::array<const model::OptionalText*, 4>& texts);

}  // namespace sorvel::exporting
