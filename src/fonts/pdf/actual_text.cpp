/*
 * Counts the open guards on each thread so that only the outermost writes the marked-content begin
 * and end.
 */
#include "src/fonts/pdf/actual_text.hpp"

#include "pdfwriter/layer_drawing.hpp"

namespace sorvel::fonts {

namespace {
thread_local std::size_t depth = 0;
}

ActualTextGuard begin_actual_text(pdfwriter::PdfLayer& layer, std::string_view text) {
  // A nested guard is inactive but still counts: a second one raises depth from 1 to 2.
  if (depth++ > 0) return ActualTextGuard(&layer, false);
  pdfwriter::layer_begin_actual_text(layer, text);
  return ActualTextGuard(&layer, true);
}

void ActualTextGuard::end() {
  if (ended_) return;
  ended_ = true;
  if (depth > 0) --depth;
  if (active_ && layer_ != nullptr) pdfwriter::layer_end_marked_content(*layer_);
}

void end_actual_text(ActualTextGuard& guard) { guard.end(); }

std::size_t actual_text_depth() { return depth; }

}  // namespace sorvel::fonts
