// What the writing-page preview gathers from one typeset page instead of pixels: the page's text
// and, for every item of the book that the typeset PDF marks ("SorvelEdit-" and the item's key as
// a marked-content tag), the box where that item left ink. A PDF content interpreter hands each
// drawing operation to these functions; they never fail.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace sorvel::domain::page_ink {

// x0, y0, x1, y1 in the rendered page's coordinates.
struct InkBox {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool operator==(const InkBox&) const = default;
};

// Maps (x, y) to (a·x + c·y + e, b·x + d·y + f).
struct Transform {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
};

// The smallest axis-parallel box holding the four mapped corners of `box`.
InkBox box_under(const Transform& t, const InkBox& box);
// `first` applied, then `then`.
Transform followed_by(const Transform& first, const Transform& then);

struct PageInkCollector {
  std::vector<std::optional<std::string>> open_marks;  // innermost last; none: not an item mark
  std::string text;
  std::vector<std::string> keys;  // in the order they first received ink
  std::map<std::string, InkBox> boxes;
};

// Adds a finite box to the innermost open item (and only to it): the first box of a key is
// stored and the key listed; a later one widens the stored box. Anything else changes nothing.
void accumulate_ink_bounds(PageInkCollector& collector, const InkBox& box);

// `BMC` / `BDC`: a tag "SorvelEdit-" followed by valid UTF-8 opens that item (the key may be
// empty); any other tag opens a sequence without a key, so that its `EMC` closes the right one.
void mark_begin(PageInkCollector& collector, std::string_view tag);
// `EMC`: closes the most recent sequence; nothing on an empty stack.
void mark_end(PageInkCollector& collector);

// A Type 3 font's widths: `widths[i]` is the width of code `first_char + i` (none: no width).
struct Type3Widths {
  std::uint32_t first_char = 0;
  std::vector<std::optional<float>> widths;
  float default_width = 0;
  float font_matrix_a = 0.001f;  // the first number of the font matrix
};

struct InkGlyph {
  std::variant<std::monostate, char32_t, std::string> text;  // none, one character, or a text
  Transform transform;                                       // glyph space to text space
  std::uint32_t code = 0;
  const Type3Widths* type3 = nullptr;  // set for a glyph of a Type 3 font
  std::optional<double> advance;       // other fonts: the advance they give, in 1/1000 em
};

// One shown run: each glyph's text appended, its box (its advance across, -180 to 820 in glyph
// units up) under the glyph's and then the run's transform added; then one space.
void ink_glyphs(PageInkCollector& collector, const std::vector<InkGlyph>& glyphs, const Transform& transform);

// An image: (0, 0) to (width, height) in pixels under the transform.
void ink_image(PageInkCollector& collector, std::uint32_t width, std::uint32_t height,
               const Transform& transform);

struct PathSegment {
  enum class Kind : std::uint8_t { move, line, cubic, close } kind = Kind::move;
  std::array<double, 6> points{};  // move/line: x, y; cubic: x1, y1, x2, y2, x, y
};

// A path: the tight box of its segments (curve extremes, not control points) under the draw
// state's transform, its first six numbers. Line width adds nothing.
void ink_path(PageInkCollector& collector, const std::vector<PathSegment>& path,
              const std::vector<double>& draw_state);

// The advance of one glyph in glyph units of 1/1000 em (500 when the font gives none).
double glyph_advance(const InkGlyph& glyph);

}  // namespace sorvel::domain::page_ink
