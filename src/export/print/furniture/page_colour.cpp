#include "src/export/print/furniture/page_colour.hpp"

#include "src/export/print/artwork/page_artwork.hpp"
#include "src/domain/style/page_design.hpp"

namespace sorvel::print {

namespace d = sorvel::domain;
namespace pw = sorvel::pdfwriter;

namespace {

pw::RgbColor rgb_of(d::Rgb colour) {
  return {static_cast<float>(colour.r) / 255.0f, static_cast<float>(colour.g) / 255.0f,
          static_cast<float>(colour.b) / 255.0f};
}

}  // namespace

void open_page_colour(PdfWriterContext& context, const std::optional<model::PageDecoration>& decoration) {
  const pw::RgbColor before = context.default_color;
  context.page_color.reset();
  context.default_color = context.book_ink;
  if (auto colour = d::page_background_colour(decoration, context.chapter_pages)) {
    context.page_color = rgb_of(*colour);
    if (auto ink = d::page_background_ink(*decoration, *colour))
      if (auto read = d::read_colour_text(*ink)) context.default_color = rgb_of(*read);
  }
  const auto& ink = context.default_color;
  // A page reopened for another section may have to go back from a light ink to the book's.
  const bool changed = ink.red != before.red || ink.green != before.green || ink.blue != before.blue;
  if (changed || ink.red != 0 || ink.green != 0 || ink.blue != 0) set_fill_color(context, ink);
}

void paint_page_colour(PdfWriterContext& context) {
  if (!context.page_color) return;
  const std::size_t before = context.current_layer().operation_count();
  auto& layer = context.current_layer();
  pw::layer_add_operation(layer, "q", {});
  draw_filled_rect(context, 0, 0, context.page_width_mm, context.page_height_mm, *context.page_color);
  pw::layer_add_operation(layer, "Q", {});
  move_operations_to_back(context, before);
}

}  // namespace sorvel::print
