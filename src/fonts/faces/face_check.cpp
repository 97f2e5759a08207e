#include "src/fonts/faces/face_check.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ot.h>
#include <hb.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <vector>

namespace sorvel::fonts {

namespace {

// Enough glyphs to find a cut or garbled outline table without loading every glyph of a large face.
constexpr unsigned kSampledGlyphs = 48;

struct TableSpan {
  std::uint64_t offset = 0, length = 0;
};
using Directory = std::map<std::string, TableSpan>;

std::uint32_t u16(std::string_view bytes, std::uint64_t at) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + at;
  return (std::uint32_t{p[0]} << 8) | p[1];
}

std::uint32_t u32(std::string_view bytes, std::uint64_t at) {
  return (u16(bytes, at) << 16) | u16(bytes, at + 2);
}

// The tag as the directory spells it, its padding spaces dropped and anything unprintable shown as "?".
std::string tag_text(std::string_view raw) {
  std::string tag;
  for (char c : raw) tag += c >= 0x20 && c < 0x7f ? c : '?';
  while (!tag.empty() && tag.back() == ' ') tag.pop_back();
  return tag;
}

std::string table_clause(const std::string& tag, std::string_view what) {
  return "its \u201c" + tag + "\u201d table " + std::string(what);
}

bool is_sfnt_version(std::uint32_t version) {
  return version == 0x00010000 || version == 0x4F54544F /* OTTO */ || version == 0x74727565 /* true */ ||
         version == 0x74797031 /* typ1 */;
}

// The face's table directory, each table inside the file; a clause when it is not. Nothing in
// `directory` when the bytes are no sfnt font (or no face of that index).
std::optional<std::string> read_directory(std::string_view bytes, unsigned index, Directory& directory) {
  const std::uint64_t size = bytes.size();
  std::uint64_t start = 0;
  if (size >= 12 && bytes.substr(0, 4) == "ttcf") {
    const std::uint64_t faces = u32(bytes, 8);
    if (index >= faces) return std::nullopt;
    if (12 + 4 * (std::uint64_t{index} + 1) > size)
      return "its collection header runs past the end of the file";
    start = u32(bytes, 12 + 4 * std::uint64_t{index});
    if (start + 12 > size) return "its table directory runs past the end of the file";
  } else if (index != 0) {
    return std::nullopt;
  }
  if (size < start + 12 || !is_sfnt_version(u32(bytes, start))) return std::nullopt;
  const std::uint64_t count = u16(bytes, start + 4);
  if (start + 12 + 16 * count > size) return "its table directory runs past the end of the file";
  // A cut file is named by the first table it cuts, which is not the first the directory lists.
  std::optional<std::pair<std::uint64_t, std::string>> cut;
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::uint64_t record = start + 12 + 16 * i;
    const std::string tag = tag_text(bytes.substr(record, 4));
    const TableSpan span{u32(bytes, record + 8), u32(bytes, record + 12)};
    if (span.offset + span.length > size && (!cut || span.offset < cut->first)) cut.emplace(span.offset, tag);
    directory.emplace(tag, span);
  }
  if (cut) return table_clause(cut->second, "runs past the end of the file");
  return std::nullopt;
}

const TableSpan* find_table(const Directory& directory, const std::string& tag) {
  auto found = directory.find(tag);
  return found == directory.end() ? nullptr : &found->second;
}

// Every glyph location inside the glyph table (FreeType and HarfBuzz read a glyph past its end as
// an empty one, so a cut table would print blanks).
std::optional<std::string> check_glyph_locations(std::string_view bytes, const Directory& directory) {
  const TableSpan* glyf = find_table(directory, "glyf");
  if (!glyf) return std::nullopt;
  const TableSpan* loca = find_table(directory, "loca");
  const TableSpan* head = find_table(directory, "head");
  const TableSpan* maxp = find_table(directory, "maxp");
  if (!loca) return std::string("it has glyph outlines but no \u201cloca\u201d table");
  if (!head || head->length < 54) return table_clause("head", "is missing or too short");
  if (!maxp || maxp->length < 6) return table_clause("maxp", "is missing or too short");
  const bool long_offsets = u16(bytes, head->offset + 50) != 0;
  const std::uint64_t entry = long_offsets ? 4 : 2;
  const std::uint64_t glyphs = u16(bytes, maxp->offset + 4);
  if ((glyphs + 1) * entry > loca->length) return table_clause("loca", "is too short for the font's glyphs");
  for (std::uint64_t i = 0; i <= glyphs; ++i) {
    const std::uint64_t at = loca->offset + i * entry;
    const std::uint64_t location = long_offsets ? u32(bytes, at) : 2 * std::uint64_t{u16(bytes, at)};
    if (location > glyf->length) return table_clause("glyf", "is cut short");
  }
  return std::nullopt;
}

// Characters spread over the whole character map, each with the glyph it maps to.
std::vector<std::pair<hb_codepoint_t, hb_codepoint_t>> sample_mapped_glyphs(hb_face_t* face) {
  std::vector<std::pair<hb_codepoint_t, hb_codepoint_t>> sample;
  hb_set_t* characters = hb_set_create();
  hb_face_collect_unicodes(face, characters);
  const unsigned population = hb_set_get_population(characters);
  const unsigned step = population > kSampledGlyphs ? population / kSampledGlyphs : 1;
  const unsigned glyph_count = hb_face_get_glyph_count(face);
  hb_font_t* font = hb_font_create(face);
  hb_codepoint_t c = HB_SET_VALUE_INVALID;
  for (unsigned n = 0; hb_set_next(characters, &c); ++n) {
    if (n % step != 0) continue;
    hb_codepoint_t glyph = 0;
    if (hb_font_get_nominal_glyph(font, c, &glyph) && glyph != 0 && glyph < glyph_count)
      sample.emplace_back(c, glyph);
  }
  hb_font_destroy(font);
  hb_set_destroy(characters);
  return sample;
}

std::string character_name(hb_codepoint_t c) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
  return text;
}

// Each sampled glyph loads in FreeType: its outline, or for a face of pictures only, its picture.
std::optional<std::string> check_glyphs_load(
    std::string_view bytes, unsigned index,
    const std::vector<std::pair<hb_codepoint_t, hb_codepoint_t>>& sample) {
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) return std::nullopt;  // no engine to judge with, not a damaged face
  std::optional<std::string> damage;
  FT_Face face = nullptr;
  if (FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(bytes.data()),
                         static_cast<FT_Long>(bytes.size()), static_cast<FT_Long>(index), &face) != 0) {
    damage = "FreeType cannot open it";
  } else {
    FT_Int32 flags = FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP;
    bool judge = true;
    if (!FT_IS_SCALABLE(face)) {
      judge = face->num_fixed_sizes > 0 && FT_Select_Size(face, 0) == 0;
      flags = FT_LOAD_COLOR;
    }
    for (const auto& [character, glyph] : sample) {
      if (!judge) break;
      if (FT_Load_Glyph(face, glyph, flags) != 0) {
        damage = "the glyph of " + character_name(character) + " does not load";
        break;
      }
    }
    FT_Done_Face(face);
  }
  FT_Done_FreeType(library);
  return damage;
}

// HarfBuzz drops a layout table it cannot read whole; one whose lookups all vanish so was damaged.
std::optional<std::string> check_layout_tables(std::string_view bytes, const Directory& directory,
                                               hb_face_t* face) {
  for (const auto& [tag, hb_tag] : {std::pair{"GSUB", HB_OT_TAG_GSUB}, std::pair{"GPOS", HB_OT_TAG_GPOS}}) {
    const TableSpan* table = find_table(directory, tag);
    if (!table || table->length == 0) continue;
    if (table->length < 10) return table_clause(tag, "is damaged");
    const std::uint64_t lookups = u16(bytes, table->offset + 8);
    if (lookups == 0) continue;
    if (lookups + 2 > table->length) return table_clause(tag, "is damaged");
    if (u16(bytes, table->offset + lookups) > 0 && hb_ot_layout_table_get_lookup_count(face, hb_tag) == 0)
      return table_clause(tag, "is damaged");
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> face_damage(std::string_view bytes, unsigned index, hb_face_t* face) {
  Directory directory;
  if (auto damage = read_directory(bytes, index, directory)) return damage;
  if (directory.empty()) return std::nullopt;
  if (!find_table(directory, "cmap")) return std::string("it has no character map");
  if (auto damage = check_glyph_locations(bytes, directory)) return damage;
  const auto sample = sample_mapped_glyphs(face);
  if (sample.empty()) return std::string("its character map gives no glyphs");
  if (auto damage = check_glyphs_load(bytes, index, sample)) return damage;
  return check_layout_tables(bytes, directory, face);
}

std::optional<std::string> face_damage(std::string_view bytes, unsigned index) {
  hb_blob_t* blob = hb_blob_create_or_fail(bytes.data(), static_cast<unsigned>(bytes.size()),
                                           HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  if (!blob) return std::nullopt;
  hb_face_t* face = hb_face_create(blob, index);
  hb_blob_destroy(blob);
  auto damage = face_damage(bytes, index, face);
  hb_face_destroy(face);
  return damage;
}

}  // namespace sorvel::fonts
