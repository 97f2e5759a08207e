// Reading a large book by its outline: every section's blocks but the first chapter's stay in the
// file's text, unparsed, until the room asks for them.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "json/result.hpp"
#include "model/book/book.hpp"

namespace sorvel::commands {

// The book file's text with, for each section in reading order (a volume, then its sections),
// where its blocks' array stands in it; {0, 0} for a section whose blocks were parsed.
struct BookText {
  std::shared_ptr<const std::string> text;
  std::vector<std::pair<std::size_t, std::size_t>> nodes;  // offset and length
};

// The reading order's first chapter, or without one the first section with blocks of its own;
// `sections.size()` when there is none.
std::size_t first_shown_section(std::vector<model::Section*>& order);

// Every section in reading order: a volume, then its own sections.
std::vector<model::Section*> reading_order(model::Book& book);

// The blocks of a section with text of its own; null for parts and volumes.
std::vector<model::ContentNode>* nodes_of(model::Section& section);

// Parses the book with every section's blocks left out but those of the first shown section;
// `kept` gets the text and where the left-out blocks are. A book whose text this reading does
// not follow (no sections array, an unexpected shape) is parsed whole, with `kept` left empty.
Result<model::Book> read_book_outline(std::string& text, BookText& kept);

// The blocks at `span` of the kept text, read as the book's records.
Result<std::vector<model::ContentNode>> read_kept_nodes(const BookText& kept, std::size_t place);

}  // namespace sorvel::commands
