// Chapters with a design of their own carry their style sheet inline and leave a marker where
// the package's shared style blocks go; once the package knows its fonts they are filled in.
#pragma once

#include <string_view>
#include <vector>

#include "src/export/epub/chapter_documents.hpp"
#include "src/export/fonts/ebook_fonts.hpp"

namespace sorvel::exporting {

// The style rules of the provenance mark on the copyright page.
inline constexpr std::string_view kProvenanceMarkStyle =
    "\n/* F1 provenance mark (copyright page) */\n"
    ".provenance-mark { margin: 1.5em 0 0 0; }\n"
    ".provenance-mark p.provenance-line { margin: 0 0 0.5em 0; text-indent: 0; }\n"
    "img.provenance-qr { width: 96px; height: 96px; }\n";

// In each document holding the marker, the marker becomes an inline style element with the
// fonts' font-face rules, the provenance mark's rules when a mark was inserted, and the rules
// of the story blocks that document shows.
void fill_chapter_design_styles(std::vector<ChapterDocument>& documents, const std::vector<EbookFont>& fonts,
                                bool mark_inserted);

}  // namespace sorvel::exporting
