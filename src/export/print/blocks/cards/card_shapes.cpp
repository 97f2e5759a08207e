/*
 * Builds closed outlines from short straight segments and draws the message box of a conversation
 * with them. Input is in millimetres and the points come out in PDF points. Colours travel as
 * floats from 0 to 1 for the PDF layer and as bytes for the ebook's bubble rules and for the
 * packed form that draw_bubble_box takes.
 */
#include "src/export/print/blocks/cards/card_shapes.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "src/domain/print_checks/recorders/print_risk_recorder.hpp"
#include "src/export/epub/story_blocks/conversation_bubbles.hpp"
#include "src/export/print/checks/check_recording.hpp"

namespace sorvel::print {

namespace pw = sorvel::pdfwriter;

namespace {

constexpr int kArcSteps = 8;  // segments per quarter circle

// Adds nine points, both ends of the quarter included, counter-clockwise from from_degrees, where
// 0 points right.
void add_arc(std::vector<pw::PdfPoint>& points, float cx, float cy, float radius, double from_degrees) {
  for (int i = 0; i <= kArcSteps; ++i) {
    const double angle = (from_degrees + 90.0 * i / kArcSteps) * std::numbers::pi / 180.0;
    points.push_back({(cx + radius * std::cos(angle)) * pt_per_mm, (cy + radius * std::sin(angle)) * pt_per_mm});
  }
}

pw::RgbColor rgb(exporting::BubbleColour colour) {
  return {colour.red / 255.0f, colour.green / 255.0f, colour.blue / 255.0f};
}

// Values outside 0 to 1 saturate instead of wrapping round; 0.5 gives 127.5, which rounds to 128.
std::uint8_t channel_byte(float channel) {
  return static_cast<std::uint8_t>(std::clamp(std::lround(channel * 255.0f), 0L, 255L));
}

}  // namespace

std::vector<pw::PdfPoint> rounded_rect_outline(float x, float y, float width, float height,
                                               std::array<float, 4> radii) {
  // A 10 by 4 mm box allows radii up to 2 mm, so a wished radius of 3 becomes 2. A negative side
  // gives 0, which keeps the clamp's bounds in order.
  const float most = std::max(0.0f, std::min(width, height) / 2);
  for (auto& r : radii) r = std::clamp(r, 0.0f, most);
  std::vector<pw::PdfPoint> points;
  auto corner = [&](float r, float cx, float cy, float px, float py, double from) {
    if (r > 0) add_arc(points, cx, cy, r, from);
    else points.push_back({px * pt_per_mm, py * pt_per_mm});
  };
  // The start angles make each arc end where the next edge begins, so the four corners in this
  // order trace one counter-clockwise outline. A square corner adds a single point.
  corner(radii[0], x + radii[0], y + radii[0], x, y, 180);
  corner(radii[1], x + width - radii[1], y + radii[1], x + width, y, 270);
  corner(radii[2], x + width - radii[2], y + height - radii[2], x + width, y + height, 0);
  corner(radii[3], x + radii[3], y + height - radii[3], x, y + height, 90);
  return points;
}

std::vector<pw::PdfPoint> circle_polygon(float centre_x, float centre_y, float radius) {
  std::vector<pw::PdfPoint> points;
  for (int quarter = 0; quarter < 4; ++quarter) add_arc(points, centre_x, centre_y, radius, 90.0 * quarter);
  return points;
}

// The ebook's rule, so that a conversation has the same colours in print and on screen.
pw::RgbColor conversation_bubble_colour(const std::optional<std::string>& text, bool protagonist) {
  return rgb(exporting::conversation_bubble_style(text, protagonist));
}

pw::RgbColor ink_on_bubble(const pw::RgbColor& bubble) {
  return rgb(exporting::bubble_text_colour(
      {channel_byte(bubble.red), channel_byte(bubble.green), channel_byte(bubble.blue)}));
}

BubbleEdge bubble_edge_from_word(const std::optional<std::string>& word) {
  if (word == std::optional<std::string>("squared")) return BubbleEdge::squared;
  if (word == std::optional<std::string>("outline")) return BubbleEdge::outline;
  if (word == std::optional<std::string>("minimal")) return BubbleEdge::minimal;
  // An absent or unknown word falls back to filled, rounded bubbles.
  return BubbleEdge::bubbles;
}

std::uint32_t packed_colour(const pw::RgbColor& colour) {
  // Red 1, green 0.5 and blue 0 pack to 255 + 128 * 256 = 33023. Unpacking gives the rounded bytes
  // back, not the original floats.
  return std::uint32_t{channel_byte(colour.red)} | std::uint32_t{channel_byte(colour.green)} << 8 |
         std::uint32_t{channel_byte(colour.blue)} << 16;
}

pw::RgbColor unpacked_colour(std::uint32_t packed) {
  const auto channel = [&](int shift) { return static_cast<float>((packed >> shift) & 0xFF) / 255.0f; };
  return {channel(0), channel(8), channel(16)};
}

bool bubble_is_filled(BubbleEdge style, bool outline_only) {
  return !outline_only && (style == BubbleEdge::bubbles || style == BubbleEdge::squared);
}

void draw_bubble_box(PdfWriterContext& context, float x, float y, float width, float height, bool tail_right,
                     float corner_radius, float tail_corner_radius, BubbleEdge style, bool outline_only,
                     std::uint32_t colour) {
  if (style == BubbleEdge::minimal) return;
  const bool filled = bubble_is_filled(style, outline_only);
  const pw::RgbColor fill = unpacked_colour(colour);
  // Darkens one channel and leaves it at its own bit position, so the three results can be joined
  // with a bitwise or. A channel of 200 becomes 144.
  const auto darkened = [&](int shift) {
    return static_cast<std::uint32_t>(std::clamp(std::lround(((colour >> shift) & 0xFF) * 0.72), 0L, 255L))
           << shift;
  };
  const pw::RgbColor outline = filled ? fill : unpacked_colour(darkened(0) | darkened(8) | darkened(16));
  // Squared edges keep these zero radii. The outline edge takes an eighth of the corner radius,
  // 0.25 mm for a radius of 2 mm.
  std::array<float, 4> radii{};
  if (style == BubbleEdge::outline) radii.fill(0.125f * corner_radius);
  if (style == BubbleEdge::bubbles) {
    radii.fill(corner_radius);
    radii[tail_right ? 1 : 0] = tail_corner_radius;  // the lower corner on the tail's side
  }
  // The minimal edge has returned by now, so a hairline is recorded only for a box that is really
  // stroked.
  if (records_risks(context))
    domain::record_hairline(*context.risk_recorder, domain::kBubbleOutline, 0.4, context.page_count);
  auto& layer = context.current_layer();
  pw::layer_set_color(layer, pw::PaintTarget::outline, outline);
  if (filled) pw::layer_set_color(layer, pw::PaintTarget::fill, fill);
  pw::layer_add_operation(layer, "w", {pw::PdfObject(0.4)});
  pw::layer_add_polygon(layer, {rounded_rect_outline(x, y, width, height, radii)},
                        filled ? pw::PaintMode::fill_and_stroke : pw::PaintMode::stroke,
                        pw::WindingRule::non_zero);
  set_fill_color(context, context.default_color);
}

}  // namespace sorvel::print
