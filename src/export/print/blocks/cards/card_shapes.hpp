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

struct MessageBubble {
  float x = 0, y = 0, width = 0, height = 0;  // lower-left corner, millimetres
  bool right = false;                         // the tail's side
  float radius = 4.2333331f, tail_radius = 1.0583333f;
  BubbleEdge edge = BubbleEdge::bubbles;
  bool clear = false;
  pdfwriter::RgbColor colour;
};

// Whether the bubble is painted in its colour (else it is only outlined).
bool bubble_is_filled(const MessageBubble& bubble);
// Nothing for the minimal edge; the fill colour returns to the context's default afterwards.
void draw_bubble_box(PdfWriterContext& context, const MessageBubble& bubble);

}  // namespace sorvel::print
