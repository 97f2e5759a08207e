// The marks of one text run in XHTML: the elements and classes of its switches and the spans of
// its colour, face and size, innermost first.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "model/story/parts.hpp"

namespace sorvel::exporting {

// The run's escaped text wrapped in the markup of its marks (links and note references are not
// marks; the caller wraps them around this).
std::string with_run_marks(const model::TextRun& run, std::string escaped_text);

// A colour usable in CSS: "#" and three or six hexadecimal digits, blanks around it allowed;
// written as "#rrggbb" in lower case. Nothing for any other form (names, four or eight digits).
std::optional<std::string> run_colour(std::string_view stored);

// The shortest decimal text that reads back as the same single-precision value, never with an
// exponent ("12", "10.5").
std::string shortest_decimal(float value);

}  // namespace sorvel::exporting
