/*
 * Gathers a page's text and one bounding box per marked item from a stream of drawing calls. Marks
 * form a stack in the collector; glyphs, images and paths each compute a box in their own space,
 * map it through a transform, and pass it to the same accumulator, which credits the item open at
 * that moment. Calls must therefore arrive in page order, with each mark begun before its ink and
 * ended after it. Text is collected whether or not an item is open.
 */
#include "src/domain/page_ink/page_ink_collector.hpp"

#include <algorithm>
#include <cmath>

#include "json/text.hpp"
#include "pdfwriter/fonts/text_encoding.hpp"

namespace sorvel::domain::page_ink {

namespace {

constexpr std::string_view kItemPrefix = "SorvelEdit-";

// The values of t in (0, 1) where one coordinate of a cubic has a zero derivative.
void cubic_extremes(double p0, double p1, double p2, double p3, std::vector<double>& ts) {
  // The derivative's coefficients divided by 3, which leaves its roots unchanged. For 0, 1, 1, 0
  // they are a = 0, b = -2, c = 1, so the linear branch below keeps t = 0.5, where the curve peaks
  // at 0.75.
  const double a = -p0 + 3 * p1 - 3 * p2 + p3, b = 2 * (p0 - 2 * p1 + p2), c = p1 - p0;
  const auto keep = [&](double t) {
    if (t > 0 && t < 1) ts.push_back(t);
  };
  // A nearly zero `a` would make the quadratic formula divide by almost nothing; the derivative is
  // then treated as linear, or as constant when `b` vanishes too.
  if (std::fabs(a) < 1e-12) {
    if (std::fabs(b) > 1e-12) keep(-c / b);
    return;
  }
  const double disc = b * b - 4 * a * c;
  if (disc < 0) return;
  const double root = std::sqrt(disc);
  keep((-b + root) / (2 * a));
  keep((-b - root) / (2 * a));
}

double cubic_at(double p0, double p1, double p2, double p3, double t) {
  const double u = 1 - t;
  return u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3;
}

}  // namespace

InkBox box_under(const Transform& t, const InkBox& box) {
  const std::array<std::array<double, 2>, 4> corners = {
      {{box.x0, box.y0}, {box.x1, box.y0}, {box.x0, box.y1}, {box.x1, box.y1}}};
  // Starts inverted so that the first corner replaces all four bounds. All corners are needed
  // because a flip or rotation can change which of them is the minimum.
  InkBox out{INFINITY, INFINITY, -INFINITY, -INFINITY};
  for (const auto& [x, y] : corners) {
    const double px = t.a * x + t.c * y + t.e, py = t.b * x + t.d * y + t.f;
    out.x0 = std::min(out.x0, px);
    out.y0 = std::min(out.y0, py);
    out.x1 = std::max(out.x1, px);
    out.y1 = std::max(out.y1, py);
  }
  return out;
}

Transform followed_by(const Transform& g, const Transform& r) {
  // Order matters: a shift by 1 in x followed by a doubling gives e = 2, while the reverse order
  // gives e = 1.
  return {r.a * g.a + r.c * g.b, r.b * g.a + r.d * g.b,       r.a * g.c + r.c * g.d,
          r.b * g.c + r.d * g.d, r.a * g.e + r.c * g.f + r.e, r.b * g.e + r.d * g.f + r.f};
}

void accumulate_ink_bounds(PageInkCollector& collector, const InkBox& box) {
  if (!std::isfinite(box.x0) || !std::isfinite(box.y0) || !std::isfinite(box.x1) || !std::isfinite(box.y1))
    return;
  // Searches from the innermost mark outwards past sequences without a key, so ink in an unkeyed
  // sequence nested in an item still counts for that item.
  auto open = std::find_if(collector.open_marks.rbegin(), collector.open_marks.rend(),
                           [](const std::optional<std::string>& key) { return key.has_value(); });
  if (open == collector.open_marks.rend()) return;
  const std::string& key = **open;
  // Leaves an existing box untouched, and `fresh` tells whether the key is new; this keeps `keys`
  // free of duplicates and in step with `boxes`.
  auto [at, fresh] = collector.boxes.try_emplace(key, box);
  if (fresh) {
    collector.keys.push_back(key);
    return;
  }
  InkBox& stored = at->second;
  stored = {std::min(stored.x0, box.x0), std::min(stored.y0, box.y0), std::max(stored.x1, box.x1),
            std::max(stored.y1, box.y1)};
}

void mark_begin(PageInkCollector& collector, std::string_view tag) {
  if (tag.size() >= kItemPrefix.size() && tag.substr(0, kItemPrefix.size()) == kItemPrefix &&
      json::is_valid_utf8(tag.substr(kItemPrefix.size()))) {
    collector.open_marks.emplace_back(std::string(tag.substr(kItemPrefix.size())));
  } else {
    // The empty entry keeps the stack balanced: without it, this sequence's end would close the
    // enclosing item.
    collector.open_marks.emplace_back(std::nullopt);
  }
}

void mark_end(PageInkCollector& collector) {
  if (!collector.open_marks.empty()) collector.open_marks.pop_back();
}

double glyph_advance(const InkGlyph& glyph) {
  if (glyph.type3 != nullptr) {
    const Type3Widths& font = *glyph.type3;
    float width = font.default_width;
    // The lower bound is tested first because the subtraction is unsigned and would wrap for a
    // code below first_char. A code outside the table, or one without a width, keeps the default.
    if (glyph.code >= font.first_char && glyph.code - font.first_char < font.widths.size() &&
        font.widths[glyph.code - font.first_char])
      width = *font.widths[glyph.code - font.first_char];
    // The matrix brings the font's own units to thousandths: a width of 5 under a matrix entry of
    // 0.1 gives 500.
    return static_cast<double>(width * font.font_matrix_a * 1000.0f);
  }
  return glyph.advance.value_or(500.0);
}

void ink_glyphs(PageInkCollector& collector, const std::vector<InkGlyph>& glyphs,
                const Transform& transform) {
  for (const InkGlyph& glyph : glyphs) {
    if (const auto* one = std::get_if<char32_t>(&glyph.text)) pdfwriter::append_utf8(collector.text, *one);
    if (const auto* many = std::get_if<std::string>(&glyph.text)) collector.text += *many;
    const InkBox cell{0, -180, glyph_advance(glyph), 820};
    accumulate_ink_bounds(collector, box_under(followed_by(glyph.transform, transform), cell));
  }
  // Separates this run's text from the next; an empty run adds the space too.
  collector.text += ' ';
}

void ink_image(PageInkCollector& collector, std::uint32_t width, std::uint32_t height,
               const Transform& transform) {
  accumulate_ink_bounds(
      collector, box_under(transform, {0, 0, static_cast<double>(width), static_cast<double>(height)}));
}

void ink_path(PageInkCollector& collector, const std::vector<PathSegment>& path,
              const std::vector<double>& draw_state) {
  Transform t;
  // With fewer than six numbers the transform stays the identity.
  if (draw_state.size() >= 6)
    t = {draw_state[0], draw_state[1], draw_state[2], draw_state[3], draw_state[4], draw_state[5]};
  InkBox bounds{INFINITY, INFINITY, -INFINITY, -INFINITY};
  const auto take = [&](double x, double y) {
    bounds = {std::min(bounds.x0, x), std::min(bounds.y0, y), std::max(bounds.x1, x), std::max(bounds.y1, y)};
  };
  double cx = 0, cy = 0, sx = 0, sy = 0;
  bool any = false;
  for (const PathSegment& s : path) {
    const auto& p = s.points;
    switch (s.kind) {
      case PathSegment::Kind::move:
        cx = sx = p[0];
        cy = sy = p[1];
        take(cx, cy);
        any = true;
        break;
      case PathSegment::Kind::line:
        // The current point matters when no move came first: the segment then starts at (0, 0).
        take(cx, cy);
        take(p[0], p[1]);
        cx = p[0];
        cy = p[1];
        any = true;
        break;
      case PathSegment::Kind::cubic: {
        take(cx, cy);
        take(p[4], p[5]);
        std::vector<double> ts;
        cubic_extremes(cx, p[0], p[2], p[4], ts);
        cubic_extremes(cy, p[1], p[3], p[5], ts);
        // Both coordinates are evaluated at each extreme, so the point added lies on the curve and
        // cannot widen the box beyond it.
        for (double u : ts) take(cubic_at(cx, p[0], p[2], p[4], u), cubic_at(cy, p[1], p[3], p[5], u));
        cx = p[4];
        cy = p[5];
        any = true;
        break;
      }
      case PathSegment::Kind::close:
        // Closing returns the current point to the subpath's start, from which a following line or
        // cubic continues.
        cx = sx;
        cy = sy;
        break;
    }
  }
  // An empty path, or one holding only closes, still has infinite bounds and is not reported.
  if (any) accumulate_ink_bounds(collector, box_under(t, bounds));
}

}  // namespace sorvel::domain::page_ink
