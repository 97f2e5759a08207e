/*
 * Scales a face's ascender and descender from font units to millimetres, falling back to fixed
 * shares of the em.
 */
#include "src/export/print/headings/line_extent.hpp"

#include <algorithm>
#include <cmath>

#include "src/fonts/faces/loaded_face.hpp"

namespace sorvel::print {

LineExtent line_extent(const PdfWriterContext& context, const fonts::FontSlot& slot, std::uint8_t face,
                       float size_pt) {
  // A size that is NaN, infinite, zero or negative gives an em of 0, so both extents come out 0.
  const float em = std::isfinite(size_pt) && size_pt > 0 ? size_pt * mm_per_pt : 0.0f;
  LineExtent extent{0.8f * em, 0.2f * em};
  const fonts::LoadedFace* loaded = face_for_font_slot(context, slot, face);
  if (!loaded) return extent;
  const auto& metrics = fonts::resolve_face_metrics(*loaded);
  if (metrics.units_per_em == 0 || metrics.ascender <= metrics.descender) return extent;
  const float unit = em / static_cast<float>(metrics.units_per_em);
  extent.above_mm = static_cast<float>(metrics.ascender) * unit;
  // A descender of -200 in 1000 units at a 4 mm em gives 0.8 mm; a positive one gives 0.
  extent.below_mm = std::max(0.0f, -static_cast<float>(metrics.descender) * unit);
  return extent;
}

}  // namespace sorvel::print
