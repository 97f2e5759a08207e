// Lines broken by length where no font is loaded to measure them: words packed greedily into
// lines of at most a number of bytes, the characters a width holds at a rough average width.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace sorvel::print {

// The text's words (split at Unicode white space, runs of it one break, none kept at either end)
// packed into lines: a word joins the line after one space unless that makes the line longer
// than `limit` bytes of UTF-8; a longer word stands alone, unbroken. Limit 0: the whole text as
// one line, none for an empty text.
std::vector<std::string> wrap_words_by_length(std::string_view text, std::size_t limit);

// How many characters a line of `width_mm` holds at `size_pt` when each is taken as 0.45 em
// wide: at least 1, and 60 when the size gives no width.
std::size_t characters_per_line(float width_mm, float size_pt);

// The two together: the text wrapped to the width as though no font were loaded.
std::vector<std::string> wrap_to_width_by_length(std::string_view text, float width_mm, float size_pt);

}  // namespace sorvel::print
