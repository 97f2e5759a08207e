// The questions the print composition asks of the outline: whether a section is printed, and,
// before it decides whether and where to set contents pages of its own, three of the whole.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "model/book/book.hpp"

namespace sorvel::print {

// Whether the section belongs to the print edition.
bool section_in_print(const model::Section& section);

// The chapters the print edition holds, those in printed volumes included; a section left out
// of print takes everything inside it along.
std::size_t count_sections_for_print(const std::vector<model::Section>& sections);

// Whether the author placed a contents page of their own: a printed front-matter page of role
// "toc", at the top level or in a printed volume.
bool print_has_contents_page(const std::vector<model::Section>& sections);

// (true, index) of the first printed top-level section that is not a display page (title,
// copyright, dedication, ...): where the body of the book begins. The index counts every
// section, printed or not; (false, the number of sections) when there is none.
std::pair<bool, std::size_t> first_print_body_section(const std::vector<model::Section>& sections);

}  // namespace sorvel::print
