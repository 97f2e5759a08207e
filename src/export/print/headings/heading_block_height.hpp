// How tall a chapter's ordinary opening stands before its text begins: header picture, number,
// point-of-view line, title and subtitle. The section walker keeps the whole opening on one page
// with the chapter's first lines. Also how tall a heading within the text stands with its spaces.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "model/story/story.hpp"
#include "src/export/print/driver/composition.hpp"

namespace sorvel::print {

// The number a chapter's opening prints: its own `chapterNumber` (the window's outline keeps it
// counted), none when it has none or is marked unnumbered. No running count: print and EPUB agree.
std::optional<std::uint32_t> printed_chapter_number(const model::Chapter& chapter);

// Millimetres, the number line counted as the opening draws it (`printed_chapter_number`).
float chapter_heading_height(Composition& composition, const model::Chapter& chapter);

// The space (mm) a manuscript heading of the level keeps above and below its lines: the level's
// rule, else 1.5 and 0.75 of its size for level 1, 1.2 and 0.5 for level 2, 1.0 and 0.4 for the
// others; a space that is negative or not finite is none.
// Both read the style in force and the font table from the context.
std::pair<float, float> heading_block_spacing(const PdfWriterContext& context, std::uint8_t level);

// The room a manuscript heading of the level takes: its lines at the level's size and the spaces
// above and below them, in millimetres. What follows it keeps the heading's page by this.
float heading_block_height(const PdfWriterContext& context, std::uint8_t level, std::string_view text);

// A title set as a level-1 heading with three quarters of a line about it.
float titled_heading_height(Composition& composition, std::string_view title, float body_size_pt);

// How tall any section's heading block stands before its text begins, at the body size, in
// millimetres (0 when it prints none): a title of front or back matter, a part or a volume is
// three quarters of a line and its level-1 heading; a chapter is its designed heading's band, or
// its ordinary opening. `printed_title` asks for a front-matter section's title-page form.
float measure_section_heading(Composition& composition, const model::Section& section, float body_size_pt,
                              bool printed_title);

}  // namespace sorvel::print
