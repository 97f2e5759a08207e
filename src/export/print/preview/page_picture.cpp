/*
 * Reads typeset PDFs through Poppler and cairo: it lists page sizes, draws one page as a PNG with
 * its text, and cuts leading pages down to their inked area. Those three functions first fetch the
 * table of loaded library functions, then open the document from its bytes, and fail if either
 * step does. Pixels go from a cairo surface into plain RGBA rows and on to encode_fast_png.
 * Library objects are held by smart pointers that release them through the same table. Blanking
 * the sRGB output intent is plain text work and needs no library.
 */
#include "src/export/print/preview/page_picture.hpp"

#include <cairo.h>
#include <poppler.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "src/export/print/preview/fast_png.hpp"
#include "src/platform/shared_libraries.hpp"

namespace sorvel::print {

namespace {

// Poppler and cairo bring some thirty libraries whose loading would cost every start of the
// program, headless commands included; they are loaded on the first page drawn instead.
struct PreviewLibraries {
  // decltype takes the signatures from the headers without referring to the functions themselves,
  // so the program needs no link to the libraries.
  decltype(&g_bytes_new) bytes_new = nullptr;
  decltype(&g_bytes_unref) bytes_unref = nullptr;
  decltype(&g_error_free) error_free = nullptr;
  decltype(&g_object_unref) object_unref = nullptr;
  decltype(&g_free) free = nullptr;
  decltype(&poppler_document_new_from_bytes) document_new_from_bytes = nullptr;
  decltype(&poppler_document_get_n_pages) document_get_n_pages = nullptr;
  decltype(&poppler_document_get_page) document_get_page = nullptr;
  decltype(&poppler_page_get_size) page_get_size = nullptr;
  decltype(&poppler_page_render) page_render = nullptr;
  decltype(&poppler_page_get_text) page_get_text = nullptr;
  // Cairo's functions start here; create, status, scale and destroy work on a drawing context, not
  // on a surface.
  decltype(&cairo_image_surface_create) image_surface_create = nullptr;
  decltype(&cairo_surface_flush) surface_flush = nullptr;
  decltype(&cairo_surface_destroy) surface_destroy = nullptr;
  decltype(&cairo_create) create = nullptr;
  decltype(&cairo_status) status = nullptr;
  decltype(&cairo_set_source_rgb) set_source_rgb = nullptr;
  decltype(&cairo_paint) paint = nullptr;
  decltype(&cairo_scale) scale = nullptr;
  decltype(&cairo_destroy) destroy = nullptr;
  decltype(&cairo_image_surface_get_data) surface_get_data = nullptr;
  decltype(&cairo_image_surface_get_stride) surface_get_stride = nullptr;
};

using platform::function_slot;

// Succeeds just when both libraries give their functions; cairo is not tried once poppler has
// failed.
Result<void> load_preview_libraries(PreviewLibraries& l) {
  // GLib and GObject come with poppler's GLib binding; its handle answers their names too.
  const bool found =
      !platform::load_functions(
          {"libpoppler-glib.so.8"},
          {function_slot("g_bytes_new", l.bytes_new), function_slot("g_bytes_unref", l.bytes_unref),
           function_slot("g_error_free", l.error_free), function_slot("g_object_unref", l.object_unref),
           function_slot("g_free", l.free),
           function_slot("poppler_document_new_from_bytes", l.document_new_from_bytes),
           function_slot("poppler_document_get_n_pages", l.document_get_n_pages),
           function_slot("poppler_document_get_page", l.document_get_page),
           function_slot("poppler_page_get_size", l.page_get_size),
           function_slot("poppler_page_render", l.page_render),
           function_slot("poppler_page_get_text", l.page_get_text)}) &&
      !platform::load_functions(
          {"libcairo.so.2"},
          {function_slot("cairo_image_surface_create", l.image_surface_create),
           function_slot("cairo_surface_flush", l.surface_flush),
           function_slot("cairo_surface_destroy", l.surface_destroy), function_slot("cairo_create", l.create),
           function_slot("cairo_status", l.status), function_slot("cairo_set_source_rgb", l.set_source_rgb),
           function_slot("cairo_paint", l.paint), function_slot("cairo_scale", l.scale),
           function_slot("cairo_destroy", l.destroy),
           function_slot("cairo_image_surface_get_data", l.surface_get_data),
           function_slot("cairo_image_surface_get_stride", l.surface_get_stride)});
  if (!found) return make_error("poppler or cairo could not be loaded");
  return {};
}

// Null when this system lacks the libraries.
constinit platform::LazyLibrary<PreviewLibraries> preview_libraries{load_preview_libraries};

// The release function is known only at run time, so the deleter carries the table, which must
// outlive the object. A unique_ptr does not call its deleter for null, so a failed open needs no
// extra check.
struct ObjectRelease {
  const PreviewLibraries* lib;
  void operator()(gpointer object) const { lib->object_unref(object); }
};
struct SurfaceRelease {
  const PreviewLibraries* lib;
  void operator()(cairo_surface_t* surface) const { lib->surface_destroy(surface); }
};
struct ContextRelease {
  const PreviewLibraries* lib;
  void operator()(cairo_t* context) const { lib->destroy(context); }
};

using Document = std::unique_ptr<PopplerDocument, ObjectRelease>;

// Null for bytes that are no PDF. The document keeps its own copy of the bytes.
Document open_document(const PreviewLibraries* lib, std::string_view pdf) {
  GBytes* bytes = lib->bytes_new(pdf.data(), pdf.size());
  GError* error = nullptr;
  // The null argument means that no password is given.
  Document document(lib->document_new_from_bytes(bytes, nullptr, &error), {lib});
  // Gives up this function's own reference; the document does not depend on it.
  lib->bytes_unref(bytes);
  // The error belongs to the caller and has to be freed. Its text is dropped, as callers see the
  // null document and answer a message of their own.
  if (error) lib->error_free(error);
  return document;
}

}  // namespace

// Overwrites the entry with spaces instead of removing it: the length stays the same, so the byte
// offsets in the cross-reference table still hold, and a PDF reader skips the blanks. Anything
// that does not match the expected form comes back unchanged.
std::string without_srgb_output_intent(std::string_view pdf) {
  std::string out(pdf);
  // The catalog is written last; its entry is one array holding one intent dictionary.
  constexpr std::string_view key = "/OutputIntents[<<";
  const std::size_t at = out.rfind(key);
  if (at == std::string::npos) return out;
  const std::size_t end = out.find(">>]", at);
  if (end == std::string::npos) return out;
  // The 3 takes in the closing ">>]" itself.
  const std::string_view entry(out.data() + at, end + 3 - at);
  // The second search starts behind the key's own "<<". Another one means a nested dictionary or a
  // second intent, where blanking up to the first ">>]" could remove something else.
  if (entry.find("/OutputCondition(sRGB IEC61966-2.1)") == std::string_view::npos ||
      entry.find("<<", key.size()) != std::string_view::npos)
    return out;
  std::fill(out.begin() + static_cast<std::ptrdiff_t>(at), out.begin() + static_cast<std::ptrdiff_t>(end + 3),
            ' ');
  return out;
}

// Sizes are in points and in page order, entry 0 being page 1. One page that cannot be opened
// fails the whole call, and a document without pages gives an empty list.
Result<std::vector<PageSize>> pdf_page_sizes(std::string_view pdf) {
  const PreviewLibraries* lib = preview_libraries.functions();
  if (!lib) return make_error("Print page unavailable");
  Document document = open_document(lib, pdf);
  if (!document) return make_error("The typeset pages could not be opened.");
  // A negative count would become a huge size once cast, so it is raised to 0 first.
  std::vector<PageSize> sizes(
      static_cast<std::size_t>(std::max(0, lib->document_get_n_pages(document.get()))));
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    // Declared after the document, so it is released before it.
    std::unique_ptr<PopplerPage, ObjectRelease> page(
        lib->document_get_page(document.get(), static_cast<int>(i)), {lib});
    if (!page) return make_error("The typeset pages could not be opened.");
    lib->page_get_size(page.get(), &sizes[i].width_pt, &sizes[i].height_pt);
  }
  return sizes;
}

// Pages are counted from 1, and a number outside the document is moved to the nearest page: of 12
// pages, 0 shows page 1 and 99 shows page 12. The picture's page field tells which one was drawn.
Result<PagePicture> draw_pdf_page(std::string_view pdf, std::uint32_t page) {
  const PreviewLibraries* lib = preview_libraries.functions();
  if (!lib) return make_error("Print page unavailable");
  Document document = open_document(lib, pdf);
  if (!document) return make_error("The typeset pages could not be opened.");

  PagePicture picture;
  const int count = lib->document_get_n_pages(document.get());
  // Must come before the clamp, whose upper bound may not lie below 1.
  if (count <= 0) return make_error("The manuscript has no printable pages.");
  picture.page_count = static_cast<std::uint32_t>(count);
  picture.page = std::clamp<std::uint32_t>(page, 1, picture.page_count);
  std::unique_ptr<PopplerPage, ObjectRelease> shown(
      lib->document_get_page(document.get(), static_cast<int>(picture.page - 1)), {lib});
  if (!shown) return make_error("The typeset pages could not be opened.");
  lib->page_get_size(shown.get(), &picture.width_pt, &picture.height_pt);
  // NaN and infinity are refused along with zero and negative sizes, since the scale divides by
  // the longer side and the results are cast to integers.
  const auto sized = [](double v) { return std::isfinite(v) && v > 0; };
  if (!sized(picture.width_pt) || !sized(picture.height_pt)) {
    return make_error("Check the print trim size in Book settings.");
  }

  // Two pixels a point, unless that would take the longer side past 1600 pixels. A page of 420 ×
  // 600 pt is drawn at 2 as 840 × 1200 pixels, one of 800 × 1600 pt at 1.
  const double scale = std::min(2.0, 1600.0 / std::max(picture.width_pt, picture.height_pt));
  picture.width_px = static_cast<std::uint32_t>(std::max(1.0, std::ceil(picture.width_pt * scale)));
  picture.height_px = static_cast<std::uint32_t>(std::max(1.0, std::ceil(picture.height_pt * scale)));
  std::unique_ptr<cairo_surface_t, SurfaceRelease> surface(
      lib->image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(picture.width_px),
                                static_cast<int>(picture.height_px)),
      {lib});
  // Cairo answers an object in an error state rather than null, and drawing on it does nothing.
  // The one status check after rendering therefore also covers a surface that could not be made.
  std::unique_ptr<cairo_t, ContextRelease> cr(lib->create(surface.get()), {lib});
  // A PDF page does not paint its paper, and a new surface of this format is black, so white goes
  // down first.
  lib->set_source_rgb(cr.get(), 1, 1, 1);
  lib->paint(cr.get());
  // Poppler draws in points; the scale turns them into pixels.
  lib->scale(cr.get(), scale, scale);
  lib->page_render(shown.get(), cr.get());
  // Cairo asks for a flush before the pixels are read directly.
  lib->surface_flush(surface.get());
  if (lib->status(cr.get()) != CAIRO_STATUS_SUCCESS) return make_error("Print page unavailable");
  // Cairo's words are 0xXXRRGGBB; the picture is opaque RGBA.
  const unsigned char* data = lib->surface_get_data(surface.get());
  // The stride is in bytes and may be longer than width × 4, so rows are found through it and not
  // through the width.
  const int stride = lib->surface_get_stride(surface.get());
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(picture.width_px) * picture.height_px * 4);
  for (std::uint32_t y = 0; y < picture.height_px; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    std::uint8_t* into = &rgba[static_cast<std::size_t>(y) * picture.width_px * 4];
    for (std::uint32_t x = 0; x < picture.width_px; ++x) {
      // Shifting the word's value works in either byte order: 0x00336699 becomes the bytes 33 66
      // 99 FF. The top byte is undefined in this format, hence the fixed 255.
      into[x * 4] = static_cast<std::uint8_t>(row[x] >> 16);
      into[x * 4 + 1] = static_cast<std::uint8_t>(row[x] >> 8);
      into[x * 4 + 2] = static_cast<std::uint8_t>(row[x]);
      into[x * 4 + 3] = 255;
    }
  }
  auto png = encode_fast_png(rgba, picture.width_px, picture.height_px);
  if (!png) return std::move(png).take_error();
  picture.png = std::move(*png);
  // The text is allocated by the library and must go back through its own free function. A null
  // answer is no failure; the picture is returned all the same.
  if (char* text = lib->page_get_text(shown.get())) {
    picture.text = text;
    lib->free(text);
  }
  return picture;
}

// Answers one entry per page, up to the limit, so that entry i stands for page i + 1. An entry is
// empty when its page cannot be opened, has no usable size or carries no ink. A cancel, a drawing
// failure or a PNG failure ends the call without any crops.
Result<std::vector<std::optional<PageCrop>>> crop_pdf_pages(std::string_view pdf, std::size_t limit,
                                                            const std::atomic<bool>* cancel) {
  const PreviewLibraries* lib = preview_libraries.functions();
  if (!lib) return make_error("Cannot display printed passage");
  Document document = open_document(lib, pdf);
  if (!document) return make_error("Cannot display printed passage");
  const auto count = static_cast<std::size_t>(std::max(0, lib->document_get_n_pages(document.get())));
  std::vector<std::optional<PageCrop>> crops;
  for (std::size_t i = 0; i < std::min(count, limit); ++i) {
    // Asked once before each page, so a page already being drawn is finished first. A null pointer
    // means the work cannot be cancelled.
    if (cancel && cancel->load()) return make_error("Print update superseded");
    // The slot is added up front, so that a continue below leaves an empty entry instead of
    // shifting later pages.
    crops.emplace_back();
    std::unique_ptr<PopplerPage, ObjectRelease> page(
        lib->document_get_page(document.get(), static_cast<int>(i)), {lib});
    if (!page) continue;
    double w = 0, h = 0;
    lib->page_get_size(page.get(), &w, &h);
    // Written as a negation, so that NaN is skipped too.
    if (!(std::isfinite(w) && std::isfinite(h) && w > 0 && h > 0)) continue;
    // At most 2.5 pixels a point and about 1800 pixels on the longer side: 600 pt gives 3, cut to
    // 2.5 and thus 1500 pixels, while 900 pt gives 2.
    const double scale = std::min(1800.0 / std::max(w, h), 2.5);
    const int width = static_cast<int>(std::max(1.0, std::ceil(w * scale)));
    const int height = static_cast<int>(std::max(1.0, std::ceil(h * scale)));
    // A new image surface is fully transparent; its pixels are premultiplied ARGB words.
    std::unique_ptr<cairo_surface_t, SurfaceRelease> surface(
        lib->image_surface_create(CAIRO_FORMAT_ARGB32, width, height), {lib});
    {
      // No white is painted here, unlike in draw_pdf_page, because transparency is what tells bare
      // paper from ink. White shapes drawn by the page itself therefore count as ink.
      std::unique_ptr<cairo_t, ContextRelease> cr(lib->create(surface.get()), {lib});
      lib->scale(cr.get(), scale, scale);
      lib->page_render(page.get(), cr.get());
      if (lib->status(cr.get()) != CAIRO_STATUS_SUCCESS) return make_error("Cannot display printed passage");
    }
    lib->surface_flush(surface.get());
    const unsigned char* data = lib->surface_get_data(surface.get());
    const int stride = lib->surface_get_stride(surface.get());
    // The box starts inside out, so the first inked pixel sets its four sides. Right and bottom
    // lie one past the last inked pixel: ink in columns 100 to 149 gives 100 and 150, a width of
    // 50.
    int left = width, top = height, right = 0, bottom = 0;
    for (int y = 0; y < height; ++y) {
      const auto* row =
          reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
      for (int x = 0; x < width; ++x) {
        // Faint edge pixels count as well, so smoothed outlines are not clipped.
        if ((row[x] >> 24) == 0) continue;
        left = std::min(left, x);
        right = std::max(right, x + 1);
        top = std::min(top, y);
        bottom = std::max(bottom, y + 1);
      }
    }
    // Without ink the box is still inside out; the page keeps its empty entry.
    if (right <= left || bottom <= top) continue;
    // Straight alpha from cairo's premultiplied words: (c × 255 + a / 2) / a, capped at 255.
    const auto cut_width = static_cast<std::uint32_t>(right - left),
               cut_height = static_cast<std::uint32_t>(bottom - top);
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(cut_width) * cut_height * 4);
    for (int y = top; y < bottom; ++y) {
      const auto* row =
          reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
      // The target rows count from the top of the cut, the source rows from the top of the page.
      std::uint8_t* into = &rgba[static_cast<std::size_t>(y - top) * cut_width * 4];
      for (int x = left; x < right; ++x, into += 4) {
        const std::uint32_t word = row[x], a = word >> 24;
        const std::uint32_t channels[3] = {(word >> 16) & 0xFF, (word >> 8) & 0xFF, word & 0xFF};
        for (int c = 0; c < 3; ++c) {
          // A half-covered pixel with a = 128 and a stored channel of 64 gives (64 × 255 + 64) /
          // 128 = 128. Alpha 0 is left out to avoid dividing by zero, and alpha 255 needs no
          // change.
          const std::uint32_t v = channels[c];
          into[c] = static_cast<std::uint8_t>(
              a == 0 || a == 255 ? v : std::min<std::uint32_t>(255, (v * 255 + a / 2) / a));
        }
        into[3] = static_cast<std::uint8_t>(a);
      }
    }
    auto png = encode_fast_png(rgba, cut_width, cut_height);
    if (!png) return std::move(png).take_error();
    // The edges are in pixels of the whole drawn page, counted from its top left. Dividing by the
    // scale leads back to points: a left edge of 250 at scale 2.5 lies 100 pt in.
    PageCrop crop{static_cast<std::uint32_t>(left),
                  static_cast<std::uint32_t>(top),
                  static_cast<std::uint32_t>(right),
                  static_cast<std::uint32_t>(bottom),
                  scale,
                  std::move(*png)};
    crops.back() = std::move(crop);
  }
  return crops;
}

}  // namespace sorvel::print
