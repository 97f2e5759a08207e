// Fonts in the document. Every face is written as a CID font (Type0, Identity-H): text is
// drawn as 2-byte glyph ids, usually the ones a shaper chose, and each face is embedded as a
// subset of the glyphs recorded as used, with a ToUnicode map from those records so that
// copying and searching give the text back.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>

#include "pdfwriter/pdf_document.hpp"

namespace sorvel::pdfwriter {

struct PdfFontRef {
  std::size_t id = 0;
  std::string resource_name;  // the name operand of "Tf"
};

// The four standard Times faces, in the callers' numbering 0 to 3.
enum class BuiltinFace { times_roman = 0, times_bold = 1, times_italic = 2, times_bold_italic = 3 };

// Glyph id to the text (UTF-8) it stands for; the first non-empty text recorded is kept
// (a glyph that is not the first of its cluster is recorded with empty text).
using GlyphUse = std::map<std::uint16_t, std::string>;

// TrueType or CFF-flavoured OpenType bytes; face_index picks a face of a collection.
PdfResult<PdfFontRef> register_embedded_font(PdfDocument& document, std::string_view bytes,
                                             unsigned face_index = 0);

// The face is embedded too (a metric-compatible free Times), so the file stays print-ready.
// The same face asked for twice gives the same reference.
PdfResult<PdfFontRef> add_builtin_font(PdfDocument& document, BuiltinFace face);

// The font's glyph id for a code point, 0 when it has none.
std::uint16_t font_glyph_for(PdfDocument& document, const PdfFontRef& font, char32_t code_point);

void record_glyph_use(PdfDocument& document, const PdfFontRef& font, std::uint16_t glyph,
                      std::string_view utf8);

struct FontState;
// One font's glyph records, for a caller that records from a thread of its own while the
// document's thread goes on drawing (see PendingDrawing): it stays valid while the document
// is open, whatever is registered after it. Only one thread records through it at a time, and
// the document's own record functions settle the pending drawing first, so they never meet it.
class GlyphRecorder {
 public:
  GlyphRecorder() = default;
  explicit GlyphRecorder(FontState* state) : state_(state) {}
  explicit operator bool() const { return state_ != nullptr; }
  void record(std::uint16_t glyph, std::string_view utf8) const;

 private:
  FontState* state_ = nullptr;
};
GlyphRecorder glyph_recorder(PdfDocument& document, const PdfFontRef& font);
void embed_used_glyphs(PdfDocument& document, const PdfFontRef& font, const GlyphUse& glyphs);
const GlyphUse* used_glyphs(PdfDocument& document, const PdfFontRef& font);

// The "Tj" operand for glyph ids of a font written by this writer.
PdfString glyph_id_string(std::span<const std::uint16_t> glyphs);
// Text without shaping: each character through the font's character map, recorded as used.
PdfString encode_text_for_font(PdfDocument& document, const PdfFontRef& font, std::string_view utf8);

}  // namespace sorvel::pdfwriter
