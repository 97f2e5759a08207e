#include "src/export/print/blocks/redaction.hpp"

namespace sorvel::print {

namespace {

constexpr std::string_view kFullBlock = "\xE2\x96\x88";

}  // namespace

std::vector<TextSegment> split_redacted_runs(std::string_view text) {
  std::vector<TextSegment> segments;
  std::size_t at = 0;
  while (at < text.size()) {
    const bool redacted = text.substr(at, kFullBlock.size()) == kFullBlock;
    std::size_t end = at;
    if (redacted) {
      while (text.substr(end, kFullBlock.size()) == kFullBlock) end += kFullBlock.size();
    } else {
      end = text.find(kFullBlock, at);
      if (end == std::string_view::npos) end = text.size();
    }
    segments.push_back({redacted, std::string(text.substr(at, end - at))});
    at = end;
  }
  return segments;
}

void draw_redacted_text_at(PdfWriterContext& context, std::string_view text, float size_pt, std::uint8_t face,
                           const domain::TextSlot& slot, float x_mm, float y_mm) {
  // The bar spans the face's ascender to its descender; 1 em from 0.2 em below the baseline
  // when the face gives no usable metrics.
  float height = size_pt * mm_per_pt;
  float bottom = -0.2f * height;
  if (const fonts::LoadedFace* loaded = face_for_slot(context, slot, face)) {
    const auto& metrics = loaded->metrics();
    if (metrics.ascender > metrics.descender && metrics.units_per_em > 0) {
      const float scale = mm_per_pt * size_pt / static_cast<float>(metrics.units_per_em);
      height = static_cast<float>(metrics.ascender - metrics.descender) * scale;
      bottom = static_cast<float>(metrics.descender) * scale;
    }
  }
  float x = x_mm;
  for (const auto& segment : split_redacted_runs(text)) {
    const float width = measure_text_width(context, slot, segment.text, face, size_pt);
    if (segment.redacted) draw_filled_rect(context, x, y_mm + bottom, width, height);
    else draw_text_at(context, segment.text, size_pt, face, slot, x, y_mm);
    x += width;
  }
}

}  // namespace sorvel::print
