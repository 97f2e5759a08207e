// What a document holds between calls. Internal to the writer.
#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "pdfwriter/layer_drawing.hpp"
#include "pdfwriter/pdf_document.hpp"
#include "pdfwriter/fonts/pdf_fonts.hpp"
#include "pdfwriter/pdf_images.hpp"

struct hb_font_t;

namespace sorvel::pdfwriter {

// A large picture's data compressed on a thread of its own from the moment the picture is
// made, so that a save need not wait for it (see pdf_images.cpp).
class CompressedAhead {
 public:
  void give(std::string rgb, std::string alpha);
  // Wait for the compressed data and mask (the mask empty without one; both empty when the
  // thread could not compress them).
  const std::string& rgb() const;
  const std::string& alpha() const;

 private:
  void wait() const;
  mutable std::mutex lock_;
  mutable std::condition_variable done_;
  bool ready_ = false;
  std::string rgb_, alpha_;
};

struct ImageData {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
  std::vector<std::uint8_t> alpha;              // empty: no soft mask
  std::uint64_t digest = 0;                     // of size, pixels and mask, to find identical pictures fast
  std::shared_ptr<CompressedAhead> compressed;  // null: compressed when saved
};

struct LinkAnnotation {
  PdfRect rect;
  std::string url;
};

struct PageState {
  double width_pt = 0, height_pt = 0;
  std::vector<PdfLayer> layers;
  PdfDictionary extra;
};

// A face parsed once at registration; the bytes stay for subsetting at save time.
struct FontState {
  std::string resource_name;
  std::shared_ptr<const std::string> bytes;
  unsigned face_index = 0;
  hb_font_t* font = nullptr;
  bool cff = false;
  unsigned units_per_em = 1000;
  std::string postscript_name;
  GlyphUse used;
  std::vector<bool> named;  // glyphs whose text in `used` is settled, so a repeat skips the map

  FontState() = default;
  FontState(const FontState&) = delete;
  FontState& operator=(const FontState&) = delete;
  FontState(FontState&& other) noexcept;
  FontState& operator=(FontState&& other) noexcept;
  ~FontState();
};

struct PlacedImage {
  std::string resource_name;
  PdfImage image;
};

class PdfDocument {
 public:
  PdfDocument() = default;
  PdfDocument(const PdfDocument&) = delete;
  PdfDocument& operator=(const PdfDocument&) = delete;
  ~PdfDocument();

  bool open = true;
  PdfDocumentInfo info;
  bool strict_pdf_x = false;
  std::vector<PageState> pages;
  std::vector<std::vector<LinkAnnotation>> links;  // by page
  // A deque: a font's state stays where it is when later fonts are registered, so that a
  // GlyphRecorder can hold it from another thread.
  std::deque<FontState> fonts;
  std::array<std::optional<PdfFontRef>, 4> builtin_fonts;
  std::vector<PlacedImage> images;
  std::unordered_multimap<std::uint64_t, std::size_t> images_by_digest;
  PendingDrawing* pending = nullptr;
  // What stopped drawing begun beside it (its text is missing): a document lacking text is not
  // saved, even after the drawing has gone.
  std::exception_ptr unfinished;
  std::deque<WrittenTexts> written_texts;
};

PageState* find_page(PdfDocument& document, PdfPageRef page);
FontState* find_font(PdfDocument& document, const PdfFontRef& font);

}  // namespace sorvel::pdfwriter
