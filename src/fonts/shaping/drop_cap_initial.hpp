// The initial a drop capital shows: the print composition and the EPUB take it by these same
// rules, so a printed book and its ebook always open a paragraph with the same letter. Counts
// are of Unicode scalar values, never bytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "model/story/parts.hpp"

namespace sorvel::fonts {

// The text from its first visible character: white space, U+FEFF and U+200B are skipped.
std::string_view trim_leading_invisibles(std::string_view text);

// The first character of the first grapheme cluster; the whole cluster when it holds a Bengali
// character (combining marks of other scripts stay in the text). Empty for an empty text.
std::string first_letter(std::string_view text);

// A paragraph's initial: an opening quotation mark (one of six) with the letter after it, or
// the letter alone; empty for a blank paragraph and when the letter is an emoji.
std::string drop_cap_initial(std::string_view text);

// The runs with their first `count` characters taken off; runs used up drop out, every other
// member of a run is kept.
std::vector<model::TextRun> drop_leading_chars(const std::vector<model::TextRun>& runs, std::size_t count);

// The runs with the invisible characters at the start of their joined text taken off; runs
// that hold nothing else drop out.
std::vector<model::TextRun> runs_trimmed_start(const std::vector<model::TextRun>& runs);

// The runs with their leading invisible characters and the initial taken off.
std::vector<model::TextRun> runs_after_initial(const std::vector<model::TextRun>& runs);

}  // namespace sorvel::fonts
