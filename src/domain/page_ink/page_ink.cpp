#include "src/domain/page_ink/page_ink.hpp"

#include "src/domain/page_ink/writing_glyphs.hpp"

namespace sorvel::domain::page_ink {

void InkDevice::path_painted(const std::vector<PathSegment>& path, const Transform& to_page) {
  ink_path(collector, path, {to_page.a, to_page.b, to_page.c, to_page.d, to_page.e, to_page.f});
}

void InkDevice::image_drawn(const Transform& to_page) { ink_image(collector, 1, 1, to_page); }

// Each glyph's advance box in the em band; a glyph whose text is only white space (a space, an
// em space) draws nothing and adds its text but no ink, so that a line led by spaces is boxed
// where its letters begin.
void InkDevice::glyph_run(const std::vector<PlacedGlyph>& glyphs) {
  for (const PlacedGlyph& glyph : glyphs) {
    collector.text += glyph.text;
    if (is_white_space_text(glyph.text)) continue;
    const InkBox cell{0, -180, glyph.advance, 820};
    accumulate_ink_bounds(collector, box_under(glyph.to_page, cell));
  }
  collector.text += ' ';
}

}  // namespace sorvel::domain::page_ink
