// Caption paragraphs ("Caption", "Image Caption", "Table Caption" styles) moved into the caption
// of the picture or table they belong to, so they do not come in as loose paragraphs.
#pragma once

#include <vector>

#include "src/import/assembly/paragraph_stream.hpp"

namespace sorvel::importers {

bool is_caption_paragraph(const ImportedParagraph& paragraph);

// A caption goes to the picture or table right before it; a table caption, or a caption with
// nothing captionless before it, goes to the table or picture right after it. A caption with
// neither stays a paragraph.
void attach_captions(std::vector<ImportedBlock>& blocks);

}  // namespace sorvel::importers
