// The contents pages: a centred heading in the book's language, then one entry per part, volume,
// chapter and matter section in book order (a long title wrapped), the label of its first page
// flush right after a dot leader. Labels come from the page facts of the previous pass; the first
// pass shows each entry's running index instead, so both passes give the contents the same lines
// and pages.
#pragma once

#include <string>
#include <vector>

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

// Draws the heading and the book's entries on the page the section loop opened for them, with
// the furniture the book shows and the page labels the previous pass learnt (none on a first
// pass), then starts the page after them.
void draw_contents_pages(PdfWriterContext& context, const model::Book& book, bool running_heads_shown,
                         bool page_numbers_shown, bool large_print,
                         const std::map<std::string, std::string>* previous_labels);

}  // namespace sorvel::print
