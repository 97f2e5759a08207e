#include "src/fonts/shaping/measuring.hpp"

#include "src/fonts/shaping/coverage_runs.hpp"
#include "src/fonts/shaping/graphemes.hpp"

namespace sorvel::fonts {

namespace {

void shape_plain(std::vector<ShapedPiece>& pieces, const LoadedFace& face, std::span<const FacePtr> fallbacks,
                 std::string_view text, std::size_t offset, float size_pt, const ShapeOptions& options) {
  // Most text is covered by its own face: one run, no fallback walk.
  bool covered = true;
  for (std::size_t i = 0; i < text.size() && covered;) {
    char32_t c = next_code_point(text, i);
    covered = is_coverage_ignorable(c) || face.covers(c);
  }
  std::vector<CoverageRun> runs;
  if (covered || fallbacks.empty()) {
    runs.push_back({0, text.size(), 0});
  } else {
    std::vector<const LoadedFace*> faces;
    faces.reserve(fallbacks.size() + 1);
    faces.push_back(&face);
    for (const FacePtr& fallback : fallbacks) faces.push_back(fallback.get());
    runs = split_runs_by_coverage(text, faces);
  }
  for (const CoverageRun& run : runs) {
    const LoadedFace& run_face = run.face_index == 0 ? face : *fallbacks[run.face_index - 1];
    ShapedPiece piece;
    piece.begin = offset + run.begin;
    piece.end = offset + run.end;
    piece.face = &run_face;
    piece.face_index = run.face_index;
    piece.run = shape_text(run_face, text.substr(run.begin, run.end - run.begin), options);
    piece.advance_pt = units_to_points(piece.run.advance, run_face, size_pt);
    pieces.push_back(std::move(piece));
  }
}

}  // namespace

std::vector<ShapedPiece> shape_pieces(const LoadedFace& face, std::span<const FacePtr> fallbacks,
                                      std::string_view text, float size_pt, const ShapeOptions& options) {
  std::vector<ShapedPiece> pieces;
  for (const EmojiRun& run : split_emoji_runs(text)) {
    if (run.emoji) {
      ShapedPiece piece;
      piece.begin = run.begin;
      piece.end = run.end;
      piece.advance_pt = run.emoji->advance_em * size_pt;
      piece.emoji = run.emoji;
      pieces.push_back(std::move(piece));
    } else {
      shape_plain(pieces, face, fallbacks, text.substr(run.begin, run.end - run.begin), run.begin, size_pt,
                  options);
    }
  }
  return pieces;
}

float measure_shaped_text(const LoadedFace& face, std::span<const FacePtr> fallbacks, std::string_view text,
                          float size_pt, bool small_caps, unsigned figure_flags) {
  float width_pt = 0;
  for (const ShapedPiece& piece : shape_pieces(face, fallbacks, text, size_pt, {small_caps, figure_flags}))
    width_pt += piece.advance_pt;
  return width_pt * kMmPerPoint;
}

}  // namespace sorvel::fonts
