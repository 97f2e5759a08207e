// A book cut into narration scripts: one per spoken section (chapters, parts, volumes, front and
// back matter, and in a box set one introduction per contained book), rebuilt from the book on
// every request, so a script's index is its position in the list at that moment.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/book/book.hpp"
#include "model/book/pronunciations.hpp"
#include "model/narration/narration_record.hpp"
#include "src/domain/narration/script_builder.hpp"

namespace sorvel::domain {

std::vector<NarrationScript> build_narration_scripts(const model::Book& book,
                                                     const std::vector<model::PronunciationEntry>& entries);

std::vector<model::NarrationScriptSummary> summarize_narration_scripts(
    const std::vector<NarrationScript>& scripts);

// Words are maximal runs of characters that are not white space; 155 words a minute, to two
// decimals.
std::uint64_t spoken_word_count(std::string_view text);
double estimated_minutes(std::uint64_t words);

// The file stem of a script's files and masters: "chapter-01-the-storm" for script 1 (counted
// from 1) titled "The Storm"; "untitled" when the title slugs to nothing.
std::string narration_file_stem(std::uint64_t number, std::string_view title);

// "Chapter 3" stays "Chapter 3." for speech; a text ending in . ! ? or : stays as it is.
std::string spoken_heading(std::string_view text);

}  // namespace sorvel::domain
