// Text rules the manuscript readers share: whether a heading reads as a chapter-like division
// ("Prologue", "Chapter 12", "Part IV", "XII"), and the headings of parts, front and back
// matter and scene breaks.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sorvel::importers {

bool classify_heading_text(std::string_view text);

bool is_roman_numeral(std::string_view text);
// Every "-"-separated piece a number word ("twenty-one", "vingt-deux").
bool is_number_word(std::string_view text);

// "#", "§", or three bytes or more of spaces, "#", "*" and "-" only ("* * *").
bool is_scene_break_text(std::string_view text);

// A short line that may serve as a chapter title: a division heading, or a line that neither
// opens with a quotation mark or dash nor ends like a sentence.
bool looks_like_chapter_title(std::string_view text);

// Division headings the importers treat apart: chapters printed without a number ("Prologue"),
// and parts ("Part Two").
bool is_unnumbered_chapter_title(std::string_view title);
bool is_part_heading(std::string_view title);

// A heading that opens back matter in any language the importers know ("Notes", "Nachwort",
// "Author’s Note"), and the role of a front-matter heading ("Dédicace" gives "dedication").
bool is_back_matter_heading(std::string_view text);
std::optional<std::string> front_matter_role_from_heading(std::string_view text);

// A back-matter role made of the heading's own words: lower-cased, every run of characters
// that are neither letters nor digits made one "_" ("Author’s Note" gives "author_s_note").
std::string back_matter_role_from_heading(std::string_view text);

// Full Unicode lower case.
std::string lower_unicode(std::string_view text);

// Unicode white space trimmed at both ends.
std::string trimmed(std::string_view text);

}  // namespace sorvel::importers
