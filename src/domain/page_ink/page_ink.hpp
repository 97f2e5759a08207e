// Page ink: where each marked block of a typeset page put ink, as fractions of the page, and the
// text drawn on the page, measured by interpreting the page once (nothing is rasterised).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "src/domain/page_ink/page_device.hpp"

namespace sorvel::domain::page_ink {

struct InkItem {
  std::string id;
  double x = 0, y = 0, width = 0, height = 0;  // fractions of the page, from its top-left corner
};

struct PageInk {
  std::vector<InkItem> boxes;  // in the order the blocks first put ink on the page
  std::string text;
};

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

// The collected boxes as fractions of a page w × h points wide and high.
std::vector<InkItem> ink_items(const PageInkCollector& collector, double w, double h);

// `page` from 1 to the page count (the caller clamps it).
PageInk measure_page_ink(const InterpretedPdf& pdf, std::uint32_t page);

// JSON objects {id, x, y, width, height}; a float that is not finite is written as null.
std::string ink_items_json(const std::vector<InkItem>& items);

}  // namespace sorvel::domain::page_ink
