/*
 * Registers faces in a document, looks up their glyphs and records which glyphs are drawn with
 * which text. Registration checks the bytes, builds a HarfBuzz font over a shared copy and appends
 * a FontState, whose index becomes the reference's id. Drawing code then records glyphs either
 * through the document functions, which settle pending drawing first, or through a GlyphRecorder,
 * which does not. Both paths end in merge_use, so the rule about which text a glyph keeps is the
 * same for both.
 */
#include "pdfwriter/fonts/pdf_fonts.hpp"

#include <hb-ot.h>
#include <hb.h>

#include <memory>

#include "pdfwriter/builtin_data.hpp"
#include "pdfwriter/document_state.hpp"
#include "pdfwriter/fonts/font_tables.hpp"
#include "pdfwriter/fonts/text_encoding.hpp"

namespace sorvel::pdfwriter {

// Move assignment tests font before anything else, so the default member values must leave it
// null.
FontState::FontState(FontState&& other) noexcept { *this = std::move(other); }

FontState& FontState::operator=(FontState&& other) noexcept {
  if (this != &other) {
    // The old font goes before bytes is replaced, because HarfBuzz reads straight from those
    // bytes.
    if (font) hb_font_destroy(font);
    resource_name = std::move(other.resource_name);
    bytes = std::move(other.bytes);
    face_index = other.face_index;
    // The source is left with null, so its destructor does not release the font a second time.
    font = std::exchange(other.font, nullptr);
    cff = other.cff;
    units_per_em = other.units_per_em;
    postscript_name = std::move(other.postscript_name);
    used = std::move(other.used);
    named = std::move(other.named);
  }
  return *this;
}

FontState::~FontState() {
  if (font) hb_font_destroy(font);
}

// Gives null for a closed document or an id it does not hold; callers must test for that.
FontState* find_font(PdfDocument& document, const PdfFontRef& font) {
  if (!document.open || font.id >= document.fonts.size()) return nullptr;
  return &document.fonts[font.id];
}

namespace {

// HarfBuzz hands back an empty blob for an absent table, so a zero-length table counts as absent
// as well.
bool has_table(hb_face_t* face, const char* tag) {
  hb_blob_t* blob = hb_face_reference_table(face, hb_tag_from_string(tag, 4));
  bool present = hb_blob_get_length(blob) > 0;
  hb_blob_destroy(blob);
  return present;
}

// Characters outside the accepted set are dropped, not replaced, and the name stops at 60
// characters. The result can be empty, for which register_embedded_font makes up a name.
std::string postscript_name_of(hb_face_t* face) {
  char buffer[128];
  unsigned size = sizeof buffer;
  hb_ot_name_get_utf8(face, HB_OT_NAME_ID_POSTSCRIPT_NAME, HB_LANGUAGE_INVALID, &size, buffer);
  std::string name;
  for (unsigned i = 0; i < size && name.size() < 60; ++i) {
    char c = buffer[i];
    // Only characters that need no escaping in a PDF name and that every reader accepts.
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_') {
      name += c;
    }
  }
  return name;
}

// OS/2 fsType: 2 alone means restricted licence embedding.
bool forbids_embedding(hb_face_t* face) {
  hb_blob_t* blob = hb_face_reference_table(face, HB_TAG('O', 'S', '/', '2'));
  unsigned length = 0;
  const char* data = hb_blob_get_data(blob, &length);
  bool forbidden = false;
  if (length >= 10) {
    unsigned fs_type = (static_cast<unsigned char>(data[8]) << 8) | static_cast<unsigned char>(data[9]);
    // The low four bits must be exactly 2: 0x0102 forbids embedding, while 0x0006, which also sets
    // another permission bit, does not. A missing or short OS/2 table does not forbid it.
    forbidden = (fs_type & 0x000F) == 0x0002;
  }
  hb_blob_destroy(blob);
  return forbidden;
}

bool looks_like_sfnt(std::string_view bytes) {
  if (bytes.size() < 12) return false;
  std::string_view magic = bytes.substr(0, 4);
  // The explicit length is needed because the first tag begins with a zero byte, where a plain
  // literal would end.
  return magic == std::string_view("\0\1\0\0", 4) || magic == "true" || magic == "OTTO" || magic == "ttcf";
}

}  // namespace

PdfResult<PdfFontRef> register_embedded_font(PdfDocument& document, std::string_view bytes,
                                             unsigned face_index) {
  if (!document.open) return PdfError("The PDF document is no longer open.");
  if (!looks_like_sfnt(bytes)) return PdfError("The font data is not a TrueType or OpenType font.");

  FontState state;
  // Held through a shared pointer so that the address HarfBuzz reads from stays the same when the
  // FontState is moved into the document.
  state.bytes = std::make_shared<const std::string>(bytes);
  state.face_index = face_index;
  // The blob borrows the shared bytes; the font is destroyed before they are.
  hb_blob_t* blob = hb_blob_create_or_fail(state.bytes->data(), static_cast<unsigned>(state.bytes->size()),
                                           HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  if (!blob) return PdfError("The font data is too large.");
  if (face_index >= hb_face_count(blob)) {
    hb_blob_destroy(blob);
    return PdfError("The font file has no face number " + std::to_string(face_index) + ".");
  }
  hb_face_t* face = hb_face_create(blob, face_index);
  // Drops only this function's reference; the face holds its own. Likewise face stays usable after
  // its destroy below, because state.font keeps it alive, and on an early return the destructor of
  // state releases the font.
  hb_blob_destroy(blob);
  state.font = hb_font_create(face);
  hb_face_destroy(face);

  if (hb_face_get_glyph_count(face) == 0)
    return PdfError("The font data could not be read: it has no glyphs.");
  bool glyf = has_table(face, "glyf") && has_table(face, "loca");
  // The tag is four characters long, so the space in "CFF " matters. A font with both kinds of
  // outline is treated as CFF.
  state.cff = has_table(face, "CFF ");
  if (!glyf && !state.cff) {
    return PdfError(has_table(face, "CFF2") ? "Variable CFF2 fonts cannot be embedded."
                                            : "The font has no outlines that can be embedded.");
  }
  if (forbids_embedding(face)) return PdfError("The font's licence does not allow embedding it.");

  state.units_per_em = hb_face_get_upem(face);
  state.postscript_name = postscript_name_of(face);
  // Ids count from 0 but names from 1, so the first font has id 0 and resource name F1.
  std::size_t id = document.fonts.size();
  // Appended rather than joined with +: GCC 12 warns falsely (-Wrestrict) on the joined form at -O3.
  std::string number = std::to_string(id + 1);
  if (state.postscript_name.empty()) state.postscript_name.append("Font").append(number);
  state.resource_name.append("F").append(number);
  PdfFontRef ref{id, state.resource_name};
  document.fonts.push_back(std::move(state));
  return ref;
}

PdfResult<PdfFontRef> add_builtin_font(PdfDocument& document, BuiltinFace face) {
  if (!document.open) return PdfError("The PDF document is no longer open.");
  auto& cached = document.builtin_fonts[static_cast<std::size_t>(face)];
  if (cached) return *cached;
  auto registered = register_embedded_font(document, builtin_times_face(face));
  // Only a success is cached, so a failed registration is tried again on the next request.
  if (registered) cached = registered.value();
  return registered;
}

std::uint16_t font_glyph_for(PdfDocument& document, const PdfFontRef& font, char32_t code_point) {
  FontState* state = find_font(document, font);
  if (!state) return 0;
  hb_codepoint_t glyph = 0;
  // Codes are two bytes wide, so a glyph id above 0xFFFF cannot be drawn and is reported as
  // missing.
  if (!hb_font_get_nominal_glyph(state->font, code_point, &glyph) || glyph > 0xFFFF) return 0;
  return static_cast<std::uint16_t>(glyph);
}

namespace {

// A glyph keeps the first text recorded for it; a glyph first seen inside a cluster (with no
// text of its own) takes the first text it is later given.
void merge_use(GlyphUse& used, std::uint16_t glyph, std::string_view utf8) {
  // Recording glyph 5 with "", then "fi", then "x" leaves "fi": the empty entry is filled once and
  // not overwritten.
  auto [it, added] = used.try_emplace(glyph, utf8);
  if (!added && it->second.empty()) it->second.assign(utf8);
}

}  // namespace

void GlyphRecorder::record(std::uint16_t glyph, std::string_view utf8) const {
  FontState* state = state_;
  // A default recorder, or one made for an unknown font, ignores what it is given.
  if (!state) return;
  // A glyph keeps the first text it was given: once it has one, later uses change nothing.
  if (glyph < state->named.size() && state->named[glyph]) return;
  merge_use(state->used, glyph, utf8);
  if (!utf8.empty()) {
    // named is a flat shortcut past the map lookup: a set flag means the glyph's entry in used
    // already has text. It grows at most twice, so glyph 40 makes 256 flags and glyph 300 makes
    // 65536.
    if (state->named.size() <= glyph) state->named.resize(std::size_t{glyph} + 1 < 256 ? 256 : 65536);
    state->named[glyph] = true;
  }
}

GlyphRecorder glyph_recorder(PdfDocument& document, const PdfFontRef& font) {
  return GlyphRecorder(find_font(document, font));
}

void record_glyph_use(PdfDocument& document, const PdfFontRef& font, std::uint16_t glyph,
                      std::string_view utf8) {
  // Text drawn before this, on another thread, records its glyphs first.
  settle_pending_drawing(document);
  GlyphRecorder(find_font(document, font)).record(glyph, utf8);
}

void embed_used_glyphs(PdfDocument& document, const PdfFontRef& font, const GlyphUse& glyphs) {
  // Settling first lets glyphs from earlier drawing claim their texts before these are merged.
  settle_pending_drawing(document);
  FontState* state = find_font(document, font);
  if (!state) return;
  for (const auto& [glyph, text] : glyphs) merge_use(state->used, glyph, text);
}

// The pointer leads to the live map, not a copy, so later records show through it.
const GlyphUse* used_glyphs(PdfDocument& document, const PdfFontRef& font) {
  settle_pending_drawing(document);
  FontState* state = find_font(document, font);
  return state ? &state->used : nullptr;
}

// High byte first, as Identity-H reads codes: glyph 0x0123 becomes the bytes 01 23.
PdfString glyph_id_string(std::span<const std::uint16_t> glyphs) {
  PdfString s{{}, true};
  s.bytes.reserve(glyphs.size() * 2);
  for (std::uint16_t g : glyphs) {
    s.bytes += static_cast<char>(g >> 8);
    s.bytes += static_cast<char>(g & 0xFF);
  }
  return s;
}

PdfString encode_text_for_font(PdfDocument& document, const PdfFontRef& font, std::string_view utf8) {
  std::vector<std::uint16_t> glyphs;
  std::string text;
  for (char32_t cp : decode_utf8(utf8)) {
    std::uint16_t glyph = font_glyph_for(document, font, cp);
    text.clear();
    append_utf8(text, cp);
    // A character the font lacks is still drawn as glyph 0 but is not recorded, so no text becomes
    // tied to the missing-glyph shape.
    if (glyph != 0) record_glyph_use(document, font, glyph, text);
    glyphs.push_back(glyph);
  }
  return glyph_id_string(glyphs);
}

}  // namespace sorvel::pdfwriter
