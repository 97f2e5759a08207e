// Section sequencing: the book's sections in reading order (volumes and parts opened into their
// sections), each started on a new page or a right-hand page as the book asks, front matter
// numbered in roman and the main matter from 1, chapter openings, the contents, the copyright
// page, back matter and the gathered endnotes.
#pragma once

#include "json/result.hpp"
#include "src/export/print/driver/composition.hpp"

namespace sorvel::print {

Result<void> compose_book_sections(Composition& composition);

}  // namespace sorvel::print
