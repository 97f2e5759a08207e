// Heading lines that would run past the column, cut between grapheme clusters so that every piece fits.
// Used for text that may hold a word longer than any line (a branch's name on its identity page).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvel::print {

// Each line wider than `column_mm` becomes the pieces of it that fit, cut between grapheme clusters;
// a piece always holds one cluster at least, so nothing is dropped. Lines that fit stay as they are.
std::vector<std::string> break_long_lines(std::vector<std::string> lines, float column_mm,
                                          const std::function<float(std::string_view)>& width_mm);

}  // namespace sorvel::print
