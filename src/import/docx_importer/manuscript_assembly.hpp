// The paragraph stream of a DOCX or ODT manuscript made into a book: which paragraphs open a
// chapter (heading styles, division words such as "Chapter 3", large bold lines, page breaks,
// blank lines), front-matter pages before the first chapter, parts, back matter ("About the
// Author"), and the book around them. Never fails: an empty stream gives a book without sections.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "model/book/book.hpp"
#include "src/import/assembly/imported_nodes.hpp"

namespace sorvel::importers {

model::Book assemble_imported_document(DocumentParts parts, const std::filesystem::path& source,
                                       ChapterSplit split);

// Front matter, then chapters and parts in document order, then back matter. Sets the
// context's several-first-level-headings flag before any block is converted.
std::vector<model::Section> split_into_sections(const std::vector<ImportedBlock>& blocks,
                                                const PictureMap& pictures, AssemblyContext& context);

// Whether a paragraph opens a chapter at the split's chapter level; `body_size` is the run size
// (half-points) that most of the text is set in, when the document has no heading styles.
bool is_heading_paragraph(const ImportedParagraph& paragraph, const AssemblyContext& context,
                          std::optional<std::uint32_t> body_size);

model::Chapter untitled_chapter_from_nodes(std::vector<model::ContentNode> nodes);

}  // namespace sorvel::importers
