/*
 * Renders one page of a PDF held in memory to a PNG and collects its text and sizes along the way.
 * Poppler opens the document and draws the page onto a Cairo image surface, whose encoded bytes
 * append_png gathers in the result. Poppler and Cairo objects sit in unique_ptrs, so the early
 * error returns release them. Failures come back as errors with a message.
 */
#include "src/domain/print/preview/page_picture.hpp"

#include <cairo.h>
#include <poppler.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace sorvel::print {

namespace {

// Carries the C release function in the type, so the unique_ptrs need no stored function pointer.
template <class T, void (*Free)(T*)>
struct Freer {
  void operator()(T* p) const { Free(p); }
};
// g_object_unref takes an untyped pointer, while Freer needs a function over the exact type; these
// two wrappers bridge that.
void unref_document(PopplerDocument* document) { g_object_unref(document); }
void unref_page(PopplerPage* page) { g_object_unref(page); }
using Document = std::unique_ptr<PopplerDocument, Freer<PopplerDocument, unref_document>>;
using Page = std::unique_ptr<PopplerPage, Freer<PopplerPage, unref_page>>;
using Surface = std::unique_ptr<cairo_surface_t, Freer<cairo_surface_t, cairo_surface_destroy>>;
using Cairo = std::unique_ptr<cairo_t, Freer<cairo_t, cairo_destroy>>;

// Cairo may call this several times for one image, so each piece is appended to the string passed
// as closure.
cairo_status_t append_png(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

Result<PagePicture> draw_pdf_page(std::string_view pdf, std::uint32_t page) {
  // Poppler keeps the bytes it is given; the GBytes holds its own copy for the document's life.
  GBytes* bytes = g_bytes_new(pdf.data(), pdf.size());
  GError* error = nullptr;
  Document document(poppler_document_new_from_bytes(bytes, nullptr, &error));
  g_bytes_unref(bytes);
  if (error) g_error_free(error);
  if (!document) return make_error("The typeset pages could not be opened.");

  PagePicture picture;
  const int count = poppler_document_get_n_pages(document.get());
  if (count <= 0) return make_error("The manuscript has no printable pages.");
  picture.page_count = static_cast<std::uint32_t>(count);
  // Pages are counted from 1 here and from 0 in Poppler. In a 12-page document 0 becomes 1 and 99
  // becomes 12; the count was checked above because clamp needs an upper bound of at least 1.
  picture.page = std::clamp<std::uint32_t>(page, 1, picture.page_count);
  Page shown(poppler_document_get_page(document.get(), static_cast<int>(picture.page - 1)));
  if (!shown) return make_error("The typeset pages could not be opened.");
  poppler_page_get_size(shown.get(), &picture.width_pt, &picture.height_pt);
  const auto sized = [](double v) { return std::isfinite(v) && v > 0; };
  // A zero, infinite or NaN size would spoil the division and the casts to whole pixels below.
  if (!sized(picture.width_pt) || !sized(picture.height_pt)) {
    return make_error("Check the print trim size in Book settings.");
  }

  // Two pixels per point, less when the longer side would pass 1600 pixels: 360 × 576 pt gives 720
  // × 1152, while 600 × 1000 pt is scaled by 1.6 to 960 × 1600.
  const double scale = std::min(2.0, 1600.0 / std::max(picture.width_pt, picture.height_pt));
  picture.width_px = static_cast<std::uint32_t>(std::max(1.0, std::ceil(picture.width_pt * scale)));
  picture.height_px = static_cast<std::uint32_t>(std::max(1.0, std::ceil(picture.height_pt * scale)));
  Surface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(picture.width_px),
                                             static_cast<int>(picture.height_px)));
  Cairo cr(cairo_create(surface.get()));
  // A new RGB24 surface is black, so the white paper has to be painted before the page is drawn
  // over it.
  cairo_set_source_rgb(cr.get(), 1, 1, 1);
  cairo_paint(cr.get());
  cairo_scale(cr.get(), scale, scale);
  poppler_page_render(shown.get(), cr.get());
  cairo_surface_flush(surface.get());
  // Cairo keeps its first error in the context, so this one test covers the painting, scaling and
  // drawing before it.
  if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS ||
      cairo_surface_write_to_png_stream(surface.get(), append_png, &picture.png) != CAIRO_STATUS_SUCCESS) {
    return make_error("Print page unavailable");
  }
  // Poppler hands over a string that the caller must free; a null one leaves the text empty
  // without failing the picture.
  if (char* text = poppler_page_get_text(shown.get())) {
    picture.text = text;
    g_free(text);
  }
  return picture;
}

}  // namespace sorvel::print
