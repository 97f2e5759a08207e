// Replacement text for drawn glyphs: a marked-content sequence carrying the text that glyphs
// which do not spell it one character per glyph stand for. Sequences never nest: only the
// outermost request on a thread writes one.
#pragma once

#include <cstddef>
#include <string_view>

#include "pdfwriter/pdf_document.hpp"

namespace sorvel::fonts {

class ActualTextGuard {
 public:
  ActualTextGuard(pdfwriter::PdfLayer* layer, bool active) : layer_(layer), active_(active) {}
  ActualTextGuard(ActualTextGuard&& other) noexcept : layer_(other.layer_), active_(other.active_) {
    other.layer_ = nullptr;
    other.active_ = false;
    other.ended_ = true;
  }
  ActualTextGuard(const ActualTextGuard&) = delete;
  ActualTextGuard& operator=(const ActualTextGuard&) = delete;
  ~ActualTextGuard() { end(); }

  bool active() const { return active_; }
  // Closes the sequence (once); also what dropping the guard does.
  void end();

 private:
  pdfwriter::PdfLayer* layer_;
  bool active_;
  bool ended_ = false;
};

ActualTextGuard begin_actual_text(pdfwriter::PdfLayer& layer, std::string_view text);
// Closes the guard's sequence: what dropping it does, for a caller that closes it earlier.
void end_actual_text(ActualTextGuard& guard);
std::size_t actual_text_depth();

}  // namespace sorvel::fonts
