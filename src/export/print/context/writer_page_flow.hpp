// The writer context seen as a page flow: layouts that set text down the page and may run onto
// the next one draw through it, and the context's cursor is their baseline.
#pragma once

#include <optional>

#include "src/domain/layout/drawing/page_flow.hpp"
#include "src/export/print/context/writer_context.hpp"

namespace sorvel::print {

// The current page's geometry as the page-finishing layouts read it.
domain::FinishingPage finishing_page_of(const PdfWriterContext& context);

class WriterPageFlow final : public domain::PageFlow {
 public:
  explicit WriterPageFlow(PdfWriterContext& context);

  domain::LayoutCanvas& canvas() override;
  const domain::FinishingPage& page() const override { return page_; }
  float baseline() const override { return context_.cursor_y_mm; }
  void set_baseline(float y) override { context_.cursor_y_mm = y; }
  float footnote_reserve() const override { return context_.note_reserve_mm; }
  float line_spacing() const override { return context_.line_scale; }
  void start_new_page() override;
  // The line's index marks and the blocks waiting for a first line go on the current page, and
  // the line is logged for the facing-page check, as every body line is.
  void record_line(const domain::SpanLine& line, float baseline) override;

 private:
  PdfWriterContext& context_;
  domain::FinishingPage page_;
  // Rebuilt after each page step: the canvas draws on the current page's layer.
  std::optional<domain::LayoutCanvas> canvas_;
};

}  // namespace sorvel::print
