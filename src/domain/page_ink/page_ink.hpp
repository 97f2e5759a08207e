// Page ink: where each marked block of a typeset page put ink, and the text drawn on the page,
// gathered by interpreting the page once (nothing is rasterised).
#pragma once

#include <vector>

#include "src/domain/page_ink/page_device.hpp"

namespace sorvel::domain::page_ink {

// The collector as a device: marked sequences, painted paths, images and glyph boxes.
class InkDevice final : public PageDevice {
 public:
  void begin_marked(std::string_view tag) override { mark_begin(collector, tag); }
  void end_marked() override { mark_end(collector); }
  void path_painted(const std::vector<PathSegment>& path, const Transform& to_page) override;
  void image_drawn(const Transform& to_page) override;
  void glyph_run(const std::vector<PlacedGlyph>& glyphs) override;

  PageInkCollector collector;
};

}  // namespace sorvel::domain::page_ink
