/*
 * Cuts a face down to its recorded glyphs with HarfBuzz and returns the new font file as bytes.
 * TrueType results are returned as they are, while CFF results pass through
 * with_identity_cid_charset so that codes still select glyphs by id.
 */
#include "pdfwriter/fonts/font_subset.hpp"

#include <hb-subset.h>
#include <hb.h>

#include "pdfwriter/fonts/cff_charset.hpp"

namespace sorvel::pdfwriter {

PdfResult<std::string> subset_used_glyphs(const FontState& font) {
  hb_subset_input_t* input = hb_subset_input_create_or_fail();
  if (!input) return PdfError("Out of memory while subsetting the font " + font.postscript_name + ".");
  hb_face_t* face = hb_font_get_face(font.font);
  unsigned glyph_count = hb_face_get_glyph_count(face);
  hb_set_t* glyphs = hb_subset_input_glyph_set(input);
  // Glyph 0 is kept even if unrecorded, because text with unmapped characters draws it.
  hb_set_add(glyphs, 0);
  for (const auto& entry : font.used) {
    // Recorded ids come from callers and may lie beyond the face, so those are skipped.
    if (entry.first < glyph_count) hb_set_add(glyphs, entry.first);
  }
  // Layout tables are the shaper's business, not the reader's; dropping them also keeps the
  // subsetter from pulling in every glyph a substitution could reach.
  hb_set_t* dropped = hb_subset_input_set(input, HB_SUBSET_SETS_DROP_TABLE_TAG);
  for (const char* tag : {"GSUB", "GPOS", "GDEF", "BASE", "JSTF", "MATH", "kern", "morx", "mort", "kerx",
                          "DSIG", "vhea", "vmtx", "VORG"}) {
    hb_set_add(dropped, hb_tag_from_string(tag, 4));
  }
  // Without RETAIN_GIDS the glyphs would be renumbered and codes already written would draw the
  // wrong shapes.
  hb_subset_input_set_flags(input, HB_SUBSET_FLAGS_RETAIN_GIDS | HB_SUBSET_FLAGS_NOTDEF_OUTLINE);

  hb_face_t* subset = hb_subset_or_fail(face, input);
  hb_subset_input_destroy(input);
  if (!subset) return PdfError("The font " + font.postscript_name + " could not be subset.");
  hb_blob_t* blob = hb_face_reference_blob(subset);
  unsigned length = 0;
  const char* data = hb_blob_get_data(blob, &length);
  // The bytes are copied because the blob and the subset face are released next.
  std::string bytes(data ? data : "", length);
  hb_blob_destroy(blob);
  hb_face_destroy(subset);
  if (bytes.empty()) return PdfError("The font " + font.postscript_name + " could not be subset.");
  if (!font.cff) return bytes;
  auto identity = with_identity_cid_charset(std::move(bytes));
  if (!identity) return PdfError("The font " + font.postscript_name + ": " + identity.error().display_text());
  return std::move(identity).value();
}

}  // namespace sorvel::pdfwriter
