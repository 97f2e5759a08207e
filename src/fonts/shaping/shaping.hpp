// Shaping one run of text in one face with HarfBuzz: glyph ids, clusters and positions.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "src/fonts/faces/loaded_face.hpp"

namespace sorvel::fonts {

// Digit forms of a style's figure setting, as OpenType features (a small bit set).
enum FigureFeature : unsigned {
  kFigureOldstyle = 2,  // onum
  kFigureLining = 4,    // lnum
  kFigureTabular = 8,   // tnum
};

struct ShapeOptions {
  bool small_caps = false;    // smcp
  unsigned figure_flags = 0;  // FigureFeature bits
};

struct ShapedGlyph {
  std::uint32_t glyph = 0;
  std::uint32_t cluster = 0;  // byte offset in the shaped text where the glyph's cluster starts
  // Font units of the face; scale by size / units per em.
  std::int32_t x_advance = 0;
  std::int32_t x_offset = 0;
  std::int32_t y_offset = 0;
};

struct ShapedRun {
  std::vector<ShapedGlyph> glyphs;  // in visual order (left to right)
  std::int64_t advance = 0;         // font units
  bool right_to_left = false;
};

// Direction, script and language are guessed from the text; kerning and the standard
// ligatures are on, as the face defines them.
ShapedRun shape_text(const LoadedFace& face, std::string_view text, const ShapeOptions& options = {});

inline constexpr float kMmPerPoint = 0.35277778f;

// Font units of a face at a size in points, as points.
inline float units_to_points(std::int64_t units, const LoadedFace& face, float size_pt) {
  return static_cast<float>(units) * size_pt / static_cast<float>(face.units_per_em());
}

}  // namespace sorvel::fonts
