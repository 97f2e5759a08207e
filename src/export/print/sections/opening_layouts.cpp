#include "src/export/print/sections/opening_layouts.hpp"

#include <algorithm>
#include <cmath>

namespace sorvel::print {

namespace pw = sorvel::pdfwriter;

std::optional<float> opening_vertical_fraction(std::string_view layout) {
  if (layout == "upper" || layout == "book_title_upper") return 1.0f / 3.0f;
  if (layout == "centered" || layout == "book_title") return 0.5f;
  if (layout == "page_foot") return 1.0f;
  return std::nullopt;
}

bool holds_back_last_block(std::string_view layout) { return layout == "book_title" || layout == "book_title_upper"; }

DrawnMark mark_drawn(PdfWriterContext& context) {
  return {context.page_count, context.current_layer().operation_count(), context.line_log.size(),
          context.cursor_y_mm};
}

void lower_drawn_to(PdfWriterContext& context, const DrawnMark& mark, float fraction) {
  if (context.page_count != mark.page) return;
  const float top = context.page_height_mm - context.margin_top_mm;
  const float limit = context.margin_bottom_mm + context.note_reserve_mm;
  const float height = mark.cursor_mm - context.cursor_y_mm;
  const float share = std::isfinite(fraction) ? std::clamp(fraction, 0.0f, 1.0f) : 0.5f;
  const float wanted = std::max(limit + height, top - std::max(0.0f, (top - limit - height) * share));
  const float shift = mark.cursor_mm - std::min(wanted, mark.cursor_mm);
  if (!(shift > 0)) return;
  auto& layer = context.current_layer();
  auto& operations = layer.operations;
  if (mark.operations > operations.size()) return;
  pw::layer_add_operation(layer, "q", {});
  pw::layer_add_operation(layer, "cm",
                          {pw::PdfObject(1.0), pw::PdfObject(0.0), pw::PdfObject(0.0), pw::PdfObject(1.0),
                           pw::PdfObject(0.0), pw::PdfObject(-shift * pt_per_mm)});
  std::rotate(operations.begin() + static_cast<std::ptrdiff_t>(mark.operations), operations.end() - 2,
              operations.end());
  pw::layer_add_operation(layer, "Q", {});
  for (std::size_t i = mark.logged_lines; i < context.line_log.size(); ++i)
    if (context.line_log[i].page == mark.page) context.line_log[i].baseline_mm -= shift;
  context.cursor_y_mm -= shift;
}

}  // namespace sorvel::print
