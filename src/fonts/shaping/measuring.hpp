// Measuring shaped text: the text cut into emoji pictures and runs of the face or its
// fallback faces, each run shaped with kerning and ligatures, the advances summed.
#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "src/fonts/faces/loaded_face.hpp"
#include "src/fonts/shaping/emoji.hpp"
#include "src/fonts/shaping/shaping.hpp"

namespace sorvel::fonts {

// One piece of a laid-out text: an emoji picture, or a run shaped in one face.
struct ShapedPiece {
  std::size_t begin = 0;  // byte range of the text
  std::size_t end = 0;
  const LoadedFace* face = nullptr;  // the face the run is shaped in; null for an emoji
  std::size_t face_index = 0;        // 0 the primary face, k the k-th fallback
  ShapedRun run;                     // glyphs of a shaped run
  std::optional<EmojiGlyph> emoji;   // set for an emoji picture
  float advance_pt = 0;              // width of the piece at the size
  bool spells_text = false;          // its glyphs give its text back alone (spells_text_directly)
};

// One glyph per character throughout, in reading order: the font's ToUnicode map alone gives
// the text back. Anything else (ligatures, reordered marks) also carries its text as
// replacement text.
bool spells_text_directly(const ShapedRun& run, std::string_view text);

// The text as the emitter sets it: pieces in logical order, covering the text.
std::vector<ShapedPiece> shape_pieces(const LoadedFace& face, std::span<const FacePtr> fallbacks,
                                      std::string_view text, float size_pt, const ShapeOptions& options = {});

// The advance width of the shaped text in millimetres. Never fails.
float measure_shaped_text(const LoadedFace& face, std::span<const FacePtr> fallbacks, std::string_view text,
                          float size_pt, bool small_caps = false, unsigned figure_flags = 0);

}  // namespace sorvel::fonts
