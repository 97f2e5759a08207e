// Shapes the story cards draw: rounded boxes, circles and the speech bubbles of text
// conversations, with the bubble colours and the ink that reads on them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pdfwriter/pdfwriter.hpp"
#include "src/export/print/context/writer_context.hpp"

namespace sorvel::print {

// A closed outline of a box with its lower-left corner at (x, y), millimetres; the radii are the
// corners' in the order lower-left, lower-right, upper-right, upper-left (0: square), each
// clamped to half the shorter side. Points are in PDF points.
std::vector<pdfwriter::PdfPoint> rounded_rect_outline(float x, float y, float width, float height,
                                                      std::array<float, 4> radii);
std::vector<pdfwriter::PdfPoint> circle_polygon(float centre_x, float centre_y, float radius);

// A bubble's colour from its colour text ("#rgb" or "#rrggbb"); an empty or unreadable text
// gives the side's default: a brick red for the protagonist, a pale stone for the others.
pdfwriter::RgbColor conversation_bubble_colour(const std::optional<std::string>& text, bool protagonist);
// Dark ink on a light bubble, light ink on a dark one (by relative luminance).
pdfwriter::RgbColor ink_on_bubble(const pdfwriter::RgbColor& bubble);

enum class BubbleEdge : std::uint8_t { bubbles = 0, squared = 1, outline = 2, minimal = 3 };
BubbleEdge bubble_edge_from_word(const std::optional<std::string>& word);

// A colour as three bytes, red in the lowest, then green and blue; and back.
std::uint32_t packed_colour(const pdfwriter::RgbColor& colour);
pdfwriter::RgbColor unpacked_colour(std::uint32_t packed);

// Whether a bubble of the edge is painted in its colour (else it is only outlined).
bool bubble_is_filled(BubbleEdge style, bool outline_only);
// The rounded box of a message, its lower-left corner at (x, y), millimetres; the tail's corner
// is the lower one on the tail's side. Nothing for the minimal edge; an outlined bubble is drawn
// in its colour darkened to 72 %. The fill colour returns to the context's default afterwards.
void draw_bubble_box(PdfWriterContext& context, float x, float y, float width, float height, bool tail_right,
                     float corner_radius, float tail_corner_radius, BubbleEdge style, bool outline_only,
                     std::uint32_t colour);

}  // namespace sorvel::print
