#include "src/export/print/sections/copyright_page.hpp"

#include <sstream>

#include "src/export/print/sections/verification_qr.hpp"

namespace sorvel::print {

namespace d = sorvel::domain;
namespace pw = sorvel::pdfwriter;

namespace {

constexpr float kQrSideMm = 19.0f;

// Goes from the specific to the general: the large-print ISBN for a large-print edition, then the
// paperback's, then the book's own. An unset switch counts as on, but without edition_isbns there
// is no line at all, even when metadata.isbn is set.
std::optional<std::string> print_isbn(const model::BookMetadata& metadata, bool large_print) {
  if (!metadata.print_isbn_on_copyright_page.value_or(true) || !metadata.edition_isbns) return std::nullopt;
  const auto& editions = *metadata.edition_isbns;
  if (large_print && editions.large_print) return editions.large_print;
  if (editions.paperback) return editions.paperback;
  return metadata.isbn;
}

// Greedy word wrap at the text width; a word wider than the width keeps its own line unbroken.
std::vector<std::string> wrap_words(const PdfWriterContext& context, const std::string& text, float size) {
  std::vector<std::string> lines;
  std::istringstream words(text);
  std::string word, line;
  while (words >> word) {
    if (line.empty()) {
      line = word;
      continue;
    }
    std::string trial = line + " " + word;
    // The whole trial line is measured, so the spaces between the words count towards the width.
    if (measure_text_width(context, {}, trial, d::face_regular, size) > context.content_width_mm()) {
      lines.push_back(line);
      line = word;
    } else {
      line = std::move(trial);
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace

bool draw_verification_qr(PdfWriterContext& context, std::string_view address, float lead_mm) {
  auto grid = build_verification_qr(address);
  // Built before the cursor moves, which is what leaves the page untouched on failure.
  if (!grid) return false;
  context.cursor_y_mm -= lead_mm;
  if (context.cursor_y_mm - kQrSideMm < context.margin_bottom_mm + context.note_reserve_mm)
    start_new_page(context);
  // Read only after a possible page break, since the cursor may then stand on another page.
  const float top = context.cursor_y_mm;
  draw_qr_grid(context, *grid, context.margin_left_mm, top, kQrSideMm);
  context.cursor_y_mm = top - kQrSideMm;
  return true;
}

void draw_copyright_additions(Composition& composition, bool large_print) {
  auto& context = *composition.context;
  const float size = context.base_size_pt();
  // The space between the additions is the style's base size, also where a Large Print edition
  // sets the text larger.
  const float line = context.profile_base_size_pt() * mm_per_pt;
  if (auto isbn = print_isbn(composition.book.metadata, large_print)) {
    context.cursor_y_mm -= line;
    draw_aligned_line(context, "ISBN: " + *isbn, size, d::face_regular, {}, Alignment::left);
  }
  if (!composition.provenance_certificate) return;
  const std::string& link = composition.provenance_certificate->verify_url;
  context.cursor_y_mm -= line;
  // A link without spaces is a single word to the wrapper, so it is never split over two lines.
  for (const auto& text : wrap_words(context, "Written by hand in Sorvel. Verify: " + link, size)) {
    draw_aligned_line(context, text, size, d::face_regular, {}, Alignment::left);
  }
  (void)draw_verification_qr(context, link, line * 0.5f);
}

}  // namespace sorvel::print
