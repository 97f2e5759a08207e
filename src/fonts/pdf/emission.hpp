// Setting shaped text on a PDF layer: each run of the face or a fallback face drawn as glyph
// ids of its embedded CID font, with the glyphs recorded for subsetting and their text for
// copying; emoji drawn as pictures of the colour emoji font.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "pdfwriter/fonts/pdf_fonts.hpp"
#include "pdfwriter/pdf_document.hpp"
#include "pdfwriter/pdf_images.hpp"
#include "src/fonts/faces/font_set.hpp"
#include "src/fonts/faces/loaded_face.hpp"
#include "src/fonts/pdf/run_writing.hpp"
#include "src/fonts/shaping/measuring.hpp"

namespace sorvel::fonts {

class DeferredText;
struct EmitOptions;

// The faces of one export as registered in its PDF document, each once, and the emoji
// pictures placed in it, each decoded once.
class DocumentFonts {
 public:
  explicit DocumentFonts(pdfwriter::PdfDocument& document);
  ~DocumentFonts();
  DocumentFonts(const DocumentFonts&) = delete;
  DocumentFonts& operator=(const DocumentFonts&) = delete;

  pdfwriter::PdfDocument& document() { return document_; }
  // The embedded font of a face, registered on first use; an error when the writer refuses it.
  pdfwriter::PdfResult<pdfwriter::PdfFontRef> embedded_font_ref(const LoadedFace& face);
  // A face as registered: its font in the document, and what writing its runs elsewhere needs,
  // held for as long as this lives.
  struct Registered {
    Registered() = default;
    Registered(const Registered&) = delete;
    Registered& operator=(const Registered&) = delete;
    pdfwriter::PdfFontRef ref;
    RunFont run;
    FontBytes bytes;
    ~Registered();
  };
  // The same, with what writing the face's runs needs; null when the writer refuses it.
  const Registered* registered(const LoadedFace& face);
  // The standard Times font of each style that font_ref_for_face has registered: one for the
  // whole document, shared by every slot without a loaded set.
  std::optional<pdfwriter::PdfFontRef>& standard_font(FaceStyle style) {
    return standard_fonts_[static_cast<std::size_t>(style) & 3];
  }
  // A face whose font the caller embedded itself: drawing it uses that font, not a second copy.
  void adopt_font_ref(const LoadedFace& face, pdfwriter::PdfFontRef ref);
  pdfwriter::PdfResult<pdfwriter::PdfImage> emoji_image(std::uint16_t glyph, std::string_view png, bool mono);

  // Characters set with no face able to show them (drawn as the missing-glyph box), all of
  // them and by the font table in force when they were set.
  const std::set<char32_t>& missing_characters() const;
  const std::set<char32_t>& missing_characters_of(const FontTable& table) const;
  // The text around the first place each missing character was set.
  const std::map<char32_t, std::string>& missing_contexts() const;
  // The font table text is set in from now on (null: none named).
  void set_recording_table(const FontTable* table) { recording_ = table; }

  // The text shaped into its pieces. Short texts (words, mostly: a book sets the same ones again
  // and again) are shaped once per document, face, fallbacks, size and options; the pieces
  // stay valid until the next call.
  const std::vector<ShapedPiece>& shaped_pieces(const LoadedFace& face, std::span<const FacePtr> fallbacks,
                                                std::string_view text, float size_pt,
                                                const ShapeOptions& options);

  // Body text is written on a thread beside the composition from now on (unless the
  // environment's SORVEL_TEXT_BESIDE is "0"), the file the same as when it is written in place.
  void write_text_beside();
  // Waits for the text written beside and puts it in place (the document's save, drop and
  // glyph-record functions do it too).
  void settle() const;

  // For emit_shaped_text: the run drawn in place, settled first.
  void draw_run(pdfwriter::PdfLayer& layer, const Registered& font, const ShapedPiece& piece,
                std::string_view text, float size_pt, double x_pt, double y_pt, float character_spacing_pt);
  // For emit_shaped_text: queues the text's runs to be written beside; false when it must be
  // drawn in place (nothing written beside, or an emoji among the pieces).
  bool defer(pdfwriter::PdfLayer& layer, const std::vector<ShapedPiece>& pieces, std::string_view text,
             float size_pt, double x_pt, double y_pt, const EmitOptions& options);

 private:
  Registered& hold(const LoadedFace& face, pdfwriter::PdfFontRef ref);

  pdfwriter::PdfDocument& document_;
  MissingCharacters missing_;
  const FontTable* recording_ = nullptr;
  std::map<const LoadedFace*, Registered> fonts_;
  std::map<std::pair<std::uint16_t, bool>, pdfwriter::PdfImage> emoji_;
  std::array<std::optional<pdfwriter::PdfFontRef>, 4> standard_fonts_;
  // What a text is shaped with, named by its place in `shapings_`; the pieces of a text are
  // kept by that number and the text, so that finding them hashes and compares the text alone.
  struct Shaping {
    const LoadedFace* face;
    std::vector<const LoadedFace*> fallbacks;
    float size_pt;
    bool small_caps;
    unsigned figure_flags;
  };
  struct ShapedText {
    std::uint32_t shaping;
    std::string text;
  };
  struct ShapedTextView {
    std::uint32_t shaping;
    std::string_view text;
  };
  struct ShapedTextHash {
    using is_transparent = void;
    std::size_t operator()(const ShapedTextView& t) const;
    std::size_t operator()(const ShapedText& t) const { return (*this)(ShapedTextView{t.shaping, t.text}); }
  };
  struct ShapedTextEqual {
    using is_transparent = void;
    static ShapedTextView view(const ShapedText& t) { return {t.shaping, t.text}; }
    static ShapedTextView view(const ShapedTextView& t) { return t; }
    bool operator()(const auto& a, const auto& b) const {
      const ShapedTextView x = view(a), y = view(b);
      return x.shaping == y.shaping && x.text == y.text;
    }
  };
  static std::size_t recent_index(std::uint32_t shaping, std::string_view text);
  std::uint32_t shaping_of(const LoadedFace& face, std::span<const FacePtr> fallbacks, float size_pt,
                           const ShapeOptions& options);
  std::vector<Shaping> shapings_;
  std::uint32_t last_shaping_ = 0;
  std::unordered_map<ShapedText, std::vector<ShapedPiece>, ShapedTextHash, ShapedTextEqual> shaped_;
  // The short texts set lately, found by their bytes before the table is searched: a book sets
  // the same words again and again, and the table's nodes lie all over the heap.
  struct RecentShaped {
    std::uint32_t shaping = 0;
    std::uint32_t length = 0;
    char text[24] = {};
    const std::vector<ShapedPiece>* pieces = nullptr;  // null: an empty slot
  };
  static constexpr std::size_t recent_slots = 4096;
  std::unique_ptr<RecentShaped[]> recent_;
  std::vector<ShapedPiece> unshared_;
  bool beside_checked_ = false;
  // Last: it goes first, waiting for the worker while what it reads is still here.
  std::unique_ptr<DeferredText> deferred_;
};

struct EmitOptions {
  float character_spacing_pt = 0;  // added after every cluster, per spacing unit
  bool small_caps = false;
  unsigned figure_flags = 0;
  bool mono_emoji = false;
  // Body text of a long composition: worth writing beside it (see write_text_beside).
  bool beside = false;
};

// The PDF font a slot's face is set in: the embedded font of the face that the slot's loaded set
// picks for the style; a slot without a set (or no table at all) gets the standard Times font of
// the style, registered once per document and shared by every slot. An error only when the
// writer refuses the loaded face; the standard fonts are ours, and their refusal is a fault.
// `shaped`, when given, is set to the loaded face the font belongs to, for the shaper (even when
// the writer refuses it, so that its fallbacks still draw), or to null for a standard font.
pdfwriter::PdfResult<pdfwriter::PdfFontRef> font_ref_for_face(DocumentFonts& fonts, const FontTable* table,
                                                              const FontSlot& slot, FaceStyle face,
                                                              const LoadedFace** shaped = nullptr);

// Draws the text with its baseline at (x, y) millimetres from the page's lower-left corner.
// A face the document cannot embed is skipped (nothing drawn for its runs).
void emit_shaped_text(DocumentFonts& fonts, pdfwriter::PdfLayerRef layer, const LoadedFace& face,
                      std::span<const FacePtr> fallbacks, std::string_view text, float size_pt, float x_mm,
                      float y_mm, const EmitOptions& options = {});

// The text guard: nothing when every character set so far could be drawn, else the report of
// those that could not, which ends the export. With the table the report also names the faces
// its sets searched (each file once) and the built-in faces this machine lacks.
std::optional<std::string> check_text_glyphs(const DocumentFonts& fonts, const FontTable* table = nullptr);
// The same guard over the characters set while `table` was in force only, naming its faces.
std::optional<std::string> check_set_glyphs(const DocumentFonts& fonts, const FontTable& table);

}  // namespace sorvel::fonts
