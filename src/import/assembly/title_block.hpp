// The title block a manuscript converter writes at the head of the document (pandoc's "Title",
// "Subtitle", "Author", "Date" and "Abstract" paragraphs): the book's own title and author, not
// a page of text to keep.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "src/import/assembly/paragraph_stream.hpp"

namespace sorvel::importers {

struct TitleBlock {
  std::optional<std::string> title, subtitle, author, abstract;
};

// Takes the leading title block out of the blocks. Only a block that names an author or a date
// is one: a lone "Title" paragraph stays the title page the author typed.
TitleBlock take_title_block(std::vector<ImportedBlock>& blocks);

}  // namespace sorvel::importers
