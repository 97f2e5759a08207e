/*
 * Sets a short text as one centred line whose characters may come from different faces. The text
 * is first split into runs by face, then every run is measured, and only then is anything drawn,
 * because the starting point depends on the total width. The built-in faces are parsed once for
 * the process, while the context remembers which of them its document has taken in, so later
 * breaks find them by index.
 */
#include "src/export/print/symbols/scene_break_text.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "model/story/utf.hpp"
#include "src/domain/layout/spans/styled_span.hpp"
#include "src/fonts/faces/face_glyphs.hpp"
#include "src/fonts/faces/resources.hpp"
#include "src/fonts/pdf/emission.hpp"
#include "src/fonts/shaping/graphemes.hpp"
#include "src/fonts/shaping/measuring.hpp"

namespace sorvel::print {

namespace d = sorvel::domain;

namespace {

// The order is the order of preference, and the positions are also the keys of
// context.symbol_faces and the results of builtin_face_for_char, so a change of order changes all
// three.
constexpr std::array<std::string_view, 3> kBuiltinFamilies{"Noto Sans Symbols 2", "Noto Sans Symbols",
                                                           "Inter"};

// Parsed once per process (faces are immutable and shared); a face that cannot be read stays empty.
const std::array<fonts::FacePtr, 3>& builtin_faces() {
  static const std::array<fonts::FacePtr, 3> faces = [] {
    std::array<fonts::FacePtr, 3> out;
    for (std::size_t i = 0; i < kBuiltinFamilies.size(); ++i) {
      auto bytes = fonts::builtin_face_bytes(kBuiltinFamilies[i], fonts::FaceStyle::Regular);
      if (!bytes) continue;
      if (auto face = fonts::LoadedFace::from_bytes(std::move(bytes))) out[i] = *face;
    }
    return out;
  }();
  return faces;
}

// The built-in face for the character, registered with the document on first use; null when
// none has the glyph or the document refuses the face.
const fonts::LoadedFace* registered_builtin_face(PdfWriterContext& context, char32_t c) {
  const auto index = builtin_face_for_char(c);
  if (!index || !context.fonts) return nullptr;
  // Only accepted faces are stored, so a face the document refused is offered again at the next
  // character that needs it.
  if (auto found = context.symbol_faces.find(*index); found != context.symbol_faces.end())
    return found->second.get();
  const fonts::FacePtr& face = builtin_faces()[*index];
  if (!context.fonts->embedded_font_ref(*face)) return nullptr;
  context.symbol_faces.emplace(*index, face);
  // The plain pointer stays valid after the call, since the static array holds the face.
  return face.get();
}

struct SymbolRun {
  const fonts::LoadedFace* face = nullptr;  // null: the body font
  std::string text;
  float width_mm = 0;
};

}  // namespace

std::optional<std::size_t> builtin_face_for_char(char32_t c) {
  const auto& faces = builtin_faces();
  for (std::size_t i = 0; i < faces.size(); ++i)
    if (faces[i] && fonts::face_has_glyph(*faces[i], c)) return i;
  return std::nullopt;
}

void draw_scene_break_text(PdfWriterContext& context, std::string_view text, float size_pt) {
  const fonts::LoadedFace* body = face_for_slot(context, {}, d::face_regular);
  std::vector<SymbolRun> runs;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t begin = i;
    // Moves i past one character, so the bytes from begin to i are exactly that character.
    const char32_t c = model::utf::next(text, i);
    const fonts::LoadedFace* face = nullptr;
    // A character that no usable face has keeps the null face and is set in the body font like
    // ordinary text.
    if (!body || !fonts::face_has_glyph(*body, c)) face = registered_builtin_face(context, c);
    // Neighbours with the same face share a run and are measured and drawn together. A symbol
    // between two characters of the body font makes three runs.
    if (runs.empty() || runs.back().face != face) runs.push_back({face, {}, 0});
    runs.back().text.append(text.substr(begin, i - begin));
  }

  const float line = context.line_height(size_pt);
  // Comes before the start is worked out and anything is drawn, because it may open a new page.
  ensure_line_room(context, line);
  float total = 0;
  for (auto& run : runs) {
    run.width_mm = run.face ? fonts::measure_shaped_text(*run.face, {}, run.text, size_pt)
                            : measure_text_width(context, {}, run.text, d::face_regular, size_pt);
    total += run.width_mm;
  }
  set_fill_color(context, context.default_color);
  // In a column of 100 mm a text of 40 mm starts 30 mm in; one of 120 mm would give -10, which the
  // maximum turns into 0.
  float x = context.margin_left_mm + std::max((context.content_width_mm() - total) / 2, 0.0f);
  for (const auto& run : runs) {
    if (run.face) {
      fonts::emit_shaped_text(*context.fonts, context.layer_ref(), *run.face, {}, run.text, size_pt, x,
                              context.cursor_y_mm);
    } else {
      draw_text_at(context, run.text, size_pt, d::face_regular, x);
    }
    x += run.width_mm;
  }
  context.cursor_y_mm -= line;
}

}  // namespace sorvel::print
