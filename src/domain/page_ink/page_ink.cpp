#include "src/domain/page_ink/page_ink.hpp"

#include "json/text.hpp"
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

std::vector<InkItem> ink_items(const PageInkCollector& collector, double w, double h) {
  std::vector<InkItem> items;
  items.reserve(collector.keys.size());
  for (const std::string& key : collector.keys) {
    const InkBox& box = collector.boxes.at(key);
    items.push_back({key, box.x0 / w, box.y0 / h, (box.x1 - box.x0) / w, (box.y1 - box.y0) / h});
  }
  return items;
}

PageInk measure_page_ink(const InterpretedPdf& pdf, std::uint32_t page) {
  const PdfPageSize size = pdf.page_size(page);
  InkDevice device;
  pdf.interpret(page, device);
  return {ink_items(device.collector, size.width, size.height), std::move(device.collector.text)};
}

std::string ink_items_json(const std::vector<InkItem>& items) {
  std::string out = "[";
  for (const InkItem& item : items) {
    if (out.size() > 1) out += ',';
    out += "{\"id\":";
    json::append_quoted(out, item.id);
    out += ",\"x\":";
    json::append_f64(out, item.x);
    out += ",\"y\":";
    json::append_f64(out, item.y);
    out += ",\"width\":";
    json::append_f64(out, item.width);
    out += ",\"height\":";
    json::append_f64(out, item.height);
    out += '}';
  }
  return out + "]";
}

}  // namespace sorvel::domain::page_ink
