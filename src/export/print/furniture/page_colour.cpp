#include "src/export/print/furniture/page_colour.hpp"

#include "src/domain/style/page_design.hpp"
#include "src/export/epub/text/page_background.hpp"
#include "src/export/print/artwork/page_artwork.hpp"

namespace sorvel::print {

namespace d = sorvel::domain;
namespace pw = sorvel::pdfwriter;

namespace {

pw::RgbColor rgb_of(d::Colour colour) { return {colour.r, colour.g, colour.b}; }

}  // namespace

void open_page_colour(PdfWriterContext& context, const std::optional<model::PageDecoration>& decoration) {
  context.page_color.reset();
  context.default_color = context.book_ink;
  const auto background = exporting::section_page_background(decoration);
  const bool painted =
      background && (background->scope == exporting::PageBackgroundScope::book || context.chapter_pages);
  if (const auto colour = painted ? d::read_colour_text(background->color) : std::nullopt) {
    const pw::RgbColor page = rgb_of(*colour);
    const float channels[3] = {page.red, page.green, page.blue};
    const exporting::PageBackgroundPaint paint = exporting::page_background_paint(channels, *background);
    context.page_color = pw::RgbColor{paint.background[0], paint.background[1], paint.background[2]};
    // Without an ink of its own the page keeps the book's; an ink that is no colour prints black.
    if (background->ink) context.default_color = pw::RgbColor{paint.ink[0], paint.ink[1], paint.ink[2]};
  }
  // The ink is set when the page is finished, before everything drawn on it.
  context.page_ink = context.default_color;
}

void paint_page_background(PdfWriterContext& context) {
  // Drawing takes millimetres at 72/25.4 to seven places; only page sizes and rules round it to
  // six (pt_per_mm).
  constexpr double points_per_mm = 2.8346457;
  const std::size_t before = context.current_layer().operation_count();
  const auto& ink = context.page_ink;
  if (context.page_color) {
    auto& layer = context.current_layer();
    set_fill_color(context, *context.page_color);
    pw::layer_add_operation(
        layer, "re",
        {pw::PdfObject(0.0f), pw::PdfObject(0.0f), pw::PdfObject(context.page_width_mm * points_per_mm),
         pw::PdfObject(context.page_height_mm * points_per_mm)});
    pw::layer_add_operation(layer, "f");
    set_fill_color(context, ink);
  } else if (ink.red != 0 || ink.green != 0 || ink.blue != 0) {
    set_fill_color(context, ink);
  }
  move_operations_to_back(context, before);
}

}  // namespace sorvel::print
