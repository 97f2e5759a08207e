// The style fragments a book adds to its sheet only when it needs them (provenance mark,
// playlists and cues, apparatus, scene-break pictures, tables), and the inline style element of
// chapters whose design brings fonts of its own.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "src/export/epub/chapters/chapter_documents.hpp"
#include "src/export/fonts/ebook_fonts.hpp"

namespace sorvel::exporting {

// The style rules of the provenance mark on the copyright page.
inline constexpr std::string_view kProvenanceMarkStyle =
    "\n/* F1 provenance mark (copyright page) */\n"
    ".provenance-mark { margin: 1.5em 0 0 0; }\n"
    ".provenance-mark p.provenance-line { margin: 0 0 0.5em 0; text-indent: 0; }\n"
    "img.provenance-qr { width: 96px; height: 96px; }\n";

// The hanging indents of a generated bibliography and index.
inline constexpr std::string_view kApparatusStyle =
    "\n/* F4 apparatus (bibliography + index) */\n"
    ".apparatus-bibliography p, .apparatus-index p {\n  text-indent: -1.5em;\n  padding-left: 1.5em;\n"
    "  margin: 0 0 0.35em 0;\n}\n"
    ".apparatus-index h2 {\n  margin: 1.2em 0 0.4em 0;\n  text-indent: 0;\n  padding-left: 0;\n}\n";

// Whether some document writes playlist or listening-cue markup.
bool uses_playlist_markup(std::span<const ChapterDocument> documents);
// Whether the documents hold the generated index or bibliography.
bool has_apparatus_section(std::span<const ChapterDocument> documents);
// Appends the scene-break picture rule when some scene break holds a picture, then the table
// rules when some document holds a table; each at most once.
void add_feature_css(std::string& sheet, std::span<const ChapterDocument> documents);

// The package's sheet as stored: the profile's sheet, then the right-to-left rule, the plates'
// caption kept with the artwork, and the fragments the documents need, in that order.
std::string package_style_sheet(std::string sheet, std::span<const ChapterDocument> documents, bool rtl,
                                bool mark_inserted);

// In each document holding the marker, the marker becomes an inline style element with the
// fonts' font-face rules, the provenance mark's rules when a mark was inserted, and the fragments
// that document needs.
void chapter_design_style_element(std::vector<ChapterDocument>& documents,
                                  const std::vector<EbookFont>& fonts, bool mark_inserted);

}  // namespace sorvel::exporting
