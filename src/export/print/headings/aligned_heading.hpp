// A heading drawn as the style's rule of its level asks, and whether a section prints a heading
// title at all.
#pragma once

#include <cstdint>
#include <string_view>

#include "model/story/story.hpp"
#include "src/export/print/context/writer_context.hpp"

namespace sorvel::print {

// The text through `draw_heading_text` at the level: aligned by the level's first rule when it
// says exactly "left", "center" or "right", else centred; in the chapter-title face when the
// style names one, else the level-1 heading family when its rule names one, else the heading
// face. Answers what `draw_heading_text` answers.
float draw_aligned_heading(PdfWriterContext& context, std::string_view text, std::uint8_t level);

// Chapters, parts and volumes always do; front and back matter when their title routine gives a
// title (`printed_title` asks for a front-matter section's printed form, title pages included).
bool section_has_heading_title(const model::Section& section, std::string_view language, bool printed_title);

}  // namespace sorvel::print
