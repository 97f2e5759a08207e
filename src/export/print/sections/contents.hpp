// The contents pages: a centred heading in the book's language, then one entry per part, volume,
// chapter and matter section in book order (a long title wrapped), the label of its first page
// flush right after a dot leader. Labels come from the page facts of the previous pass; the first
// pass shows each entry's running index instead, so both passes give the contents the same lines
// and pages.
#pragma once

#include <string>
#include <vector>

#include "src/export/print/artwork/page_artwork.hpp"
#include "src/export/print/driver/composition.hpp"

namespace sorvel::print {

struct ContentsEntry {
  std::string section_id;
  std::string title;
  float size_scale = 1;       // of the contents' body size
  std::uint8_t style = 0;     // 0 normal, 1 part or volume, 2 subheading
  float indent_mm = 0;        // 0, 6 or 12
  std::uint32_t index = 0;    // the running index, shown until a page label is known; 0 for no label
};

// The entries of the book's contents, with the book's contents settings applied.
std::vector<ContentsEntry> contents_entries(const model::Book& book);

// Whether the contents pages carry folios (the book's setting; absent means they do).
bool contents_pages_numbered(const model::Book& book);

// The contents pages, opened on a new page when something stands before them (`new_page_first`)
// and on a right-hand page when chapters begin there (`recto_start`): a heading in the book's
// language and the book's entries with the page labels the previous pass learnt (none on a first
// pass), under the contents' own furniture; then starts the page after them. Pages of the book's
// page design (`page_design`, null for none) take the design's contents art.
Result<void> draw_contents_pages(PdfWriterContext& context, const model::Book& book, PageArtwork* page_design,
                                 bool running_heads_shown, bool page_numbers_shown,
                                 const std::string& page_number_position, bool large_print,
                                 const std::map<std::string, std::string>* previous_labels, bool recto_start,
                                 bool new_page_first);

}  // namespace sorvel::print
