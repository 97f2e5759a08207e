/*
 * Turns a registered face and its glyph records into the five linked PDF objects of a composite
 * font. write_font subsets the program first, then reserves object numbers and writes each object
 * with references to the others, so the Type0 number it returns is complete on return. The same
 * glyph-use map drives the subset, the name tag, the width array and the ToUnicode map, so these
 * four agree on which glyphs exist. Metrics read in font units are scaled to the 1000-unit em that
 * PDF expects.
 */
#include "pdfwriter/fonts/font_objects.hpp"

#include <hb-ot.h>
#include <hb.h>

#include <cstdio>

#include "pdfwriter/objects/flate.hpp"
#include "pdfwriter/fonts/font_subset.hpp"
#include "pdfwriter/fonts/font_tables.hpp"
#include "pdfwriter/fonts/text_encoding.hpp"

namespace sorvel::pdfwriter {

namespace {

constexpr char hex_digits[] = "0123456789ABCDEF";

void append_hex(std::string& out, std::string_view bytes) {
  for (unsigned char c : bytes) {
    out += hex_digits[c >> 4];
    out += hex_digits[c & 15];
  }
}

// Four digits even for small ids, because the code space is declared as two bytes: glyph 0x2A
// becomes <002A>.
void append_glyph_code(std::string& out, std::uint16_t glyph) {
  out += '<';
  const char bytes[2] = {static_cast<char>(glyph >> 8), static_cast<char>(glyph & 0xFF)};
  append_hex(out, std::string_view(bytes, 2));
  out += '>';
}

// Six capital letters from the glyph set, so that two subsets of one face differ in name.
std::string subset_tag(std::size_t font_index, const GlyphUse& used) {
  // Starting from the font index gives two registrations of one face different tags even when they
  // drew the same glyphs. Only glyph ids are hashed, not their texts, and the map's ascending
  // order makes the tag independent of drawing order.
  std::uint64_t hash = 0xcbf29ce484222325ULL ^ font_index;
  for (const auto& entry : used) {
    hash ^= entry.first;
    hash *= 0x100000001b3ULL;
  }
  std::string tag;
  for (int i = 0; i < 6; ++i) {
    tag += static_cast<char>('A' + hash % 26);
    hash /= 26;
  }
  return tag;
}

// A read past the end gives 0, so a missing or short table yields zero metrics instead of an
// error.
std::int16_t read_i16(std::string_view table, std::size_t at) {
  if (table.size() < at + 2) return 0;
  return static_cast<std::int16_t>((static_cast<unsigned char>(table[at]) << 8) |
                                   static_cast<unsigned char>(table[at + 1]));
}

// The view points into the blob, so the caller must keep the blob until it has finished reading
// and then destroy it.
std::string_view face_table(hb_face_t* face, const char* tag, hb_blob_t*& blob) {
  blob = hb_face_reference_table(face, hb_tag_from_string(tag, 4));
  unsigned length = 0;
  const char* data = hb_blob_get_data(blob, &length);
  return std::string_view(data ? data : "", length);
}

std::string number(double value) {
  std::string s;
  append_pdf_number(s, value);
  return s;
}

// Builds the /W array with one bracketed run for consecutive glyph ids. Glyphs 3, 4 and 7 give
// [3[a b]7[c]], where a, b and c are their scaled advances; with no glyphs the result is [].
std::string widths_array(const FontState& font) {
  double scale = 1000.0 / font.units_per_em;
  std::string w = "[";
  // -2 and not -1, since with -1 glyph 0 would look like the continuation of a run that was never
  // opened.
  int previous = -2;
  for (const auto& entry : font.used) {
    int glyph = entry.first;
    if (glyph != previous + 1) {
      if (previous >= 0) w += "]";
      w += std::to_string(glyph);
      w += "[";
    } else {
      w += ' ';
    }
    // A font fresh from hb_font_create reports advances in font units, so an advance of 1024 in a
    // 2048-unit em comes out as 500.
    w += number(hb_font_get_glyph_h_advance(font.font, static_cast<hb_codepoint_t>(glyph)) * scale);
    previous = glyph;
  }
  if (previous >= 0) w += "]";
  w += "]";
  return w;
}

std::string descriptor_metrics(const FontState& font) {
  hb_face_t* face = hb_font_get_face(font.font);
  double scale = 1000.0 / font.units_per_em;
  hb_blob_t* head_blob = nullptr;
  std::string_view head = face_table(face, "head", head_blob);
  std::string m = "/FontBBox[" + number(read_i16(head, 36) * scale) + " " +
                  number(read_i16(head, 38) * scale) + " " + number(read_i16(head, 40) * scale) + " " +
                  number(read_i16(head, 42) * scale) + "]";
  hb_blob_destroy(head_blob);

  hb_blob_t* post_blob = nullptr;
  std::string_view post = face_table(face, "post", post_blob);
  // The angle is 16.16 fixed point: a signed whole part plus an unsigned fraction. The words FFF3
  // 8000 give -13 + 0.5 = -12.5, so the low word must not be read as signed.
  double italic_angle = read_i16(post, 4) + static_cast<std::uint16_t>(read_i16(post, 6)) / 65536.0;
  hb_blob_destroy(post_blob);

  hb_position_t ascent = 0, descent = 0, cap_height = 0;
  hb_ot_metrics_get_position(font.font, HB_OT_METRICS_TAG_HORIZONTAL_ASCENDER, &ascent);
  hb_ot_metrics_get_position(font.font, HB_OT_METRICS_TAG_HORIZONTAL_DESCENDER, &descent);
  // Faces that record no cap height, or a zero one, use the ascent instead.
  if (!hb_ot_metrics_get_position(font.font, HB_OT_METRICS_TAG_CAP_HEIGHT, &cap_height) || cap_height == 0) {
    cap_height = ascent;
  }
  // Flags: symbolic (4), since the glyphs are addressed by id, not through a standard encoding;
  // italic (64) when the face slants.
  int flags = 4 | (italic_angle != 0 ? 64 : 0);
  m += "/Flags " + std::to_string(flags) + "/ItalicAngle " + number(italic_angle) + "/Ascent " +
       number(ascent * scale) + "/Descent " + number(descent * scale) + "/CapHeight " +
       number(cap_height * scale) + "/StemV 80";
  return m;
}

}  // namespace

std::string to_unicode_cmap(const GlyphUse& used) {
  std::string cmap =
      "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
      "/CIDSystemInfo<</Registry(Adobe)/Ordering(UCS)/Supplement 0>>def\n"
      "/CMapName/Adobe-Identity-UCS def\n/CMapType 2 def\n"
      "1 begincodespacerange\n<0000><FFFF>\nendcodespacerange\n";
  std::vector<std::pair<std::uint16_t, std::string>> entries;
  for (const auto& [glyph, text] : used) {
    // Glyphs without text, such as the later ones of a cluster, get no mapping; the glyph that
    // carries the cluster's text supplies it all.
    if (text.empty()) continue;
    std::string utf16;
    // One glyph may stand for several characters: a ligature recorded as "fi" maps to <00660069>.
    append_utf16be(utf16, decode_utf8(text));
    entries.emplace_back(glyph, std::move(utf16));
  }
  // A bfchar block holds at most 100 entries.
  for (std::size_t start = 0; start < entries.size(); start += 100) {
    // 250 entries make blocks of 100, 100 and 50; each block's header must state its own count.
    std::size_t end = std::min(entries.size(), start + 100);
    cmap += std::to_string(end - start) + " beginbfchar\n";
    for (std::size_t i = start; i < end; ++i) {
      append_glyph_code(cmap, entries[i].first);
      cmap += '<';
      append_hex(cmap, entries[i].second);
      cmap += ">\n";
    }
    cmap += "endbfchar\n";
  }
  cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
  return cmap;
}

PdfResult<int> write_font(ObjectWriter& writer, std::size_t font_index, const FontState& font) {
  // Subsetting comes before any reserve call, so a failure leaves no object numbers reserved
  // without a body.
  auto program = subset_used_glyphs(font);
  if (!program) return program.error();

  std::string base_font = subset_tag(font_index, font.used) + "+" + font.postscript_name;
  // The numbers are taken up front because the objects name one another before their targets are
  // written.
  int type0 = writer.reserve(), cid_font = writer.reserve(), descriptor = writer.reserve(),
      file = writer.reserve(), to_unicode = writer.reserve();

  std::string& out = writer.begin_object(type0);
  out += "<</Type/Font/Subtype/Type0/BaseFont/" + base_font + "/Encoding/Identity-H/DescendantFonts[" +
         reference(cid_font) + "]/ToUnicode " + reference(to_unicode) + ">>";
  writer.end_object();

  writer.begin_object(cid_font);
  // CIDToGIDMap belongs to TrueType CID fonts only; for CFF the charset does that work, which is
  // why the subset step makes it the identity. A glyph absent from /W is given the default width
  // of 1000.
  writer.out() += std::string("<</Type/Font/Subtype/") + (font.cff ? "CIDFontType0" : "CIDFontType2") +
                  "/BaseFont/" + base_font +
                  "/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>/FontDescriptor " +
                  reference(descriptor) + (font.cff ? "" : "/CIDToGIDMap/Identity") + "/DW 1000/W " +
                  widths_array(font) + ">>";
  writer.end_object();

  writer.begin_object(descriptor);
  writer.out() += "<</Type/FontDescriptor/FontName/" + base_font + descriptor_metrics(font) +
                  (font.cff ? "/FontFile3 " : "/FontFile2 ") + reference(file) + ">>";
  writer.end_object();

  std::string compressed = flate_compress(program.value());
  if (font.cff) {
    // An OpenType program with CFF outlines; with Identity-H the codes are glyph ids.
    writer.write_stream(file, "/Subtype/OpenType/Filter/FlateDecode", compressed);
  } else {
    // Length1 is the size of the program before compression, so it comes from program and not from
    // compressed.
    writer.write_stream(file, "/Filter/FlateDecode/Length1 " + std::to_string(program->size()), compressed);
  }
  writer.write_stream(to_unicode, "/Filter/FlateDecode", flate_compress(to_unicode_cmap(font.used)));
  return type0;
}

}  // namespace sorvel::pdfwriter
