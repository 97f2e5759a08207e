// One shaped run written as the content of its text object: glyph ids of its embedded font,
// placed where the shaper put them, with each glyph's text recorded for copying and the
// characters no face could show noted. The same on whichever thread writes it.
#pragma once

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "pdfwriter/fonts/pdf_fonts.hpp"
#include "src/fonts/faces/font_set.hpp"
#include "src/fonts/shaping/measuring.hpp"

struct hb_font_t;

namespace sorvel::fonts {

// Characters set with no face able to show them, all of them and by the font table in force
// when they were set.
struct MissingCharacters {
  std::set<char32_t> all;
  std::map<const FontTable*, std::set<char32_t>> by_table;
  // Where each was first set: up to 80 characters of its text, from 30 before it.
  std::map<char32_t, std::string> contexts;

  // The characters of `part`, a view into the whole `text` they were set in.
  void record(std::string_view text, std::string_view part, const FontTable* table);
};

// What a run's glyphs are measured and named with: the advances come from the face's own font
// (held by reference, so that the face itself may go while the run waits to be written).
struct RunFont {
  std::string_view resource_name;  // the name operand of "Tf"
  hb_font_t* advances = nullptr;
  unsigned units_per_em = 1000;
  pdfwriter::GlyphRecorder glyphs;
};

// The text object of the piece of `text` (its whole text: the piece's range is of it), its
// baseline starting at (x, y) points, appended to `written` (the texts of a batch are written
// end to end, with no string of their own).
void write_run(std::string& written, const RunFont& font, const ShapedPiece& piece, std::string_view text,
               float size_pt, double x_pt, double y_pt, float character_spacing_pt,
               MissingCharacters& missing, const FontTable* table);

// About as many bytes as write_run writes for the piece: its frame, and five a glyph (four hex
// digits, and room for a kerning number now and then).
std::size_t written_run_size_estimate(const ShapedPiece& piece);

}  // namespace sorvel::fonts
