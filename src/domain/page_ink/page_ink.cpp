#include "src/domain/page_ink/page_ink.hpp"

namespace sorvel::domain::page_ink {

void InkDevice::path_painted(const std::vector<PathSegment>& path, const Transform& to_page) {
  ink_path(collector, path, {to_page.a, to_page.b, to_page.c, to_page.d, to_page.e, to_page.f});
}

void InkDevice::image_drawn(const Transform& to_page) { ink_image(collector, 1, 1, to_page); }

// The run in page space, so the collector follows each glyph's own transform by the identity.
void InkDevice::glyph_run(const std::vector<PlacedGlyph>& glyphs) {
  std::vector<InkGlyph> run;
  run.reserve(glyphs.size());
  for (const PlacedGlyph& glyph : glyphs) run.push_back(ink_glyph_of(glyph));
  ink_glyphs(collector, run, Transform{});
}

}  // namespace sorvel::domain::page_ink
