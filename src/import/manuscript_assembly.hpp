// The paragraph stream of a DOCX or ODT manuscript made into a book: where chapters begin
// (heading styles, else division words such as "Chapter 3"), front matter before the first
// chapter, parts, back matter ("About the Author"), and each block made into story blocks
// with its pictures and notes. Never fails: an empty stream gives a book without sections.
#pragma once

#include <filesystem>

#include "model/book/book.hpp"
#include "src/import/import_types.hpp"
#include "src/import/paragraph_stream.hpp"

namespace sorvel::importers {

model::Book assemble_imported_document(DocumentParts parts, const std::filesystem::path& source, ChapterSplit split);

// The level of a heading style id: 1 for "1", "Title", "Heading1"; 2 for "2", "Subtitle",
// "Heading2"; 3 for "3", "Heading3"; 0 otherwise.
int heading_style_level(std::string_view style_id);

}  // namespace sorvel::importers
