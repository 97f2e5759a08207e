// Redaction bars: in redacted story blocks every run of U+2588 (FULL BLOCK) prints as a solid
// bar as tall as the type and exactly as wide as the hidden characters, never as glyphs.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "src/export/print/context/writer_context.hpp"

namespace sorvel::print {

struct TextSegment {
  bool redacted = false;
  std::string text;
  bool operator==(const TextSegment&) const = default;
};

// The text cut into runs of U+2588 and runs of other characters, in order.
std::vector<TextSegment> split_redacted_runs(std::string_view text);

// One line of text with its baseline at (x, y), bars for the redacted runs; no fit rule, the
// cursor stays.
void draw_redacted_text_at(PdfWriterContext& context, std::string_view text, float size_pt, std::uint8_t face,
                           const domain::TextSlot& slot, float x_mm, float y_mm);

}  // namespace sorvel::print
