/*
 * Carries layout drawing and page breaks through to a writer context, holding a copy of the page
 * geometry and a lazily built canvas that both serve one page and are renewed when start_new_page
 * runs.
 */
#include "src/export/print/context/writer_page_flow.hpp"

#include "src/export/print/blocks/paragraphs/paragraph_placement.hpp"

namespace sorvel::print {

domain::FinishingPage finishing_page_of(const PdfWriterContext& context) {
  domain::FinishingPage page;
  page.width = context.page_width_mm;
  page.height = context.page_height_mm;
  page.top_margin = context.margin_top_mm;
  page.bottom_margin = context.margin_bottom_mm;
  page.inner_margin = context.margin_inner_mm;
  page.outer_margin = context.margin_outer_mm;
  page.left_edge = context.margin_left_mm;
  page.right_margin = context.margin_right_mm;
  page.bleed = context.bleed_mm;
  return page;
}

WriterPageFlow::WriterPageFlow(PdfWriterContext& context) : context_(context), page_(finishing_page_of(context)) {}

domain::LayoutCanvas& WriterPageFlow::canvas() {
  if (!canvas_) canvas_.emplace(layout_canvas_of(context_));
  return *canvas_;
}

// Both records use the context's page as it stands at the call, so any page break the line needs
// must come first.
void WriterPageFlow::record_line(const domain::SpanLine& line, float baseline) {
  record_anchor_page_labels(context_, line);
  context_.line_log.push_back({context_.page_count, baseline});
}

void WriterPageFlow::start_new_page() {
  // The canvas is tied to the layer of the page being left; references from canvas() end here, and
  // its next call builds a new one.
  canvas_.reset();
  print::start_new_page(context_);
  // Left and right pages swap their inner and outer margins.
  page_ = finishing_page_of(context_);
}

}  // namespace sorvel::print
