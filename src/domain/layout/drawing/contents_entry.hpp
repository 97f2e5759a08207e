// One entry of the printed table of contents: the title, wrapped when too long, and its page
// number flush right with dot leaders between them; a short entry is never split across pages.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "src/domain/layout/drawing/page_flow.hpp"

namespace sorvel::domain {

// The title's lines at the available width A: whole words while they fit; a word wider than A
// is cut between grapheme clusters.
std::vector<std::string> contents_title_lines(const fonts::FontTable& table, std::string_view title,
                                              float size_pt, std::uint8_t face, float available);

// Draws at the flow's baseline and lowers it by one line height per line; starts new pages as
// needed. `number` is the page number already formatted (may be empty: no number, no leader).
void draw_contents_entry(PageFlow& flow, std::string_view title, std::string_view number, float size_pt,
                         std::uint8_t face, float indent, float line_height_multiplier);

}  // namespace sorvel::domain
