// Chat bubbles of a text conversation: the colour of each side, the look a bubble takes from the
// conversation's shape and fill, and the conversation's XHTML as rows of bubbles.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "model/story/story.hpp"
#include "src/export/epub/node_markup.hpp"

namespace sorvel::exporting {

struct BubbleColour {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  bool operator==(const BubbleColour&) const = default;
};

// "#rgb" or "#rrggbb" (either case); anything else gives the side's own colour.
BubbleColour conversation_bubble_style(const std::optional<std::string>& colour, bool protagonist);

// The text colour that reads on a filled bubble: dark (#211a12) when the colour's relative
// luminance is above 0.45, else light (#f3ecdd).
BubbleColour bubble_text_colour(BubbleColour bubble);

// "#" and two lower-case hexadecimal digits per channel.
std::string colour_text(BubbleColour colour);

enum class BubbleShape { plain, squared, outline, minimal };
BubbleShape bubble_shape(const std::optional<std::string>& style);

// Corner radius in em where the radius is written inline.
double bubble_corner_radius(BubbleShape shape);

// A minimal bubble carries no colour; an outline or clear bubble is transparent with a darkened
// border; any other is filled, with dark or light text by the colour's luminance.
struct BubbleLook {
  enum class Kind { none, transparent, filled } kind = Kind::none;
  std::string border;      // transparent and filled
  std::string background;  // filled
  std::string text;        // filled
};
BubbleLook bubble_look(BubbleShape shape, const std::optional<std::string>& fill, BubbleColour colour);

// `<div class="text-conversation ...">` with one bubble row per message.
std::string text_conversation_xhtml(const model::TextConversation& conversation, MarkupContext& context);

}  // namespace sorvel::exporting
