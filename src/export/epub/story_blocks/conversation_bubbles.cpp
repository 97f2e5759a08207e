/*
 * Renders a chat as rows of coloured bubbles. The conversation's style name settles one shape for
 * the whole block, while the colour is worked out for each message from the side it stands on.
 * Shape, fill and colour are then reduced to a look, which decides the inline style of a bubble;
 * class names on the outer element carry the shape and edge to the style sheet. Nothing is kept
 * between calls, and unknown names or colours fall back to defaults instead of raising an error.
 */
#include "src/export/epub/story_blocks/conversation_bubbles.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "json/utf8/digit_values.hpp"
#include "model/story/story_text.hpp"

namespace sorvel::exporting {
namespace {

// The size test admits only "#" plus three or six digits, which keeps the writes below inside
// `digits` and leaves none of its six slots unset.
std::optional<BubbleColour> parse_colour(const std::string& text) {
  if (text.empty() || text[0] != '#' || (text.size() != 4 && text.size() != 7)) return std::nullopt;
  int digits[6];
  const bool short_form = text.size() == 4;
  for (std::size_t i = 1; i < text.size(); ++i) {
    const int d = json::hex_digit(text[i]);
    if (d < 0) return std::nullopt;
    if (short_form) {
      // A short digit fills both halves of its channel: in "#a3c" the 3 is at i = 2 and goes to
      // slots 2 and 3, so the colour becomes aa, 33, cc.
      digits[2 * (i - 1)] = d, digits[2 * (i - 1) + 1] = d;
    } else {
      digits[i - 1] = d;
    }
  }
  return BubbleColour{std::uint8_t(digits[0] * 16 + digits[1]), std::uint8_t(digits[2] * 16 + digits[3]),
                      std::uint8_t(digits[4] * 16 + digits[5])};
}

// Undoes the sRGB transfer curve, since relative luminance is a weighted sum of linear light and
// not of the stored channel values.
double linear_channel(std::uint8_t channel) {
  const double c = channel / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// Scales a channel to 72 percent: 0xa6 is 166, 166 * 0.72 = 119.52, which rounds to 120 (0x78).
std::uint8_t darkened(std::uint8_t channel) {
  return std::uint8_t(std::clamp(std::round(channel * 0.72), 0.0, 255.0));
}

bool is(const std::optional<std::string>& value, std::string_view text) { return value && *value == text; }

}  // namespace

BubbleColour conversation_bubble_style(const std::optional<std::string>& colour, bool protagonist) {
  // A colour that does not parse is treated like an absent one and falls through to the side's
  // default.
  if (colour)
    if (auto parsed = parse_colour(*colour)) return *parsed;
  return protagonist ? BubbleColour{0xa6, 0x3a, 0x2b} : BubbleColour{0xe8, 0xe2, 0xd6};
}

BubbleColour bubble_text_colour(BubbleColour bubble) {
  const double luminance = 0.2126 * linear_channel(bubble.red) + 0.7152 * linear_channel(bubble.green) +
                           0.0722 * linear_channel(bubble.blue);
  // Of the two default bubbles, a63a2b has a luminance of about 0.11 and gets light text, while
  // e8e2d6 has about 0.76 and gets dark text.
  return luminance > 0.45 ? BubbleColour{0x21, 0x1a, 0x12} : BubbleColour{0xf3, 0xec, 0xdd};
}

std::string colour_text(BubbleColour colour) {
  // Eight bytes hold "#", six digits and the terminating zero exactly.
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", colour.red, colour.green, colour.blue);
  return text;
}

BubbleShape bubble_shape(const std::optional<std::string>& style) {
  if (is(style, "squared")) return BubbleShape::squared;
  if (is(style, "outline")) return BubbleShape::outline;
  if (is(style, "minimal")) return BubbleShape::minimal;
  return BubbleShape::plain;
}

double bubble_corner_radius(BubbleShape shape) {
  switch (shape) {
    case BubbleShape::plain: return 0.5;
    case BubbleShape::outline: return 0.0625;
    case BubbleShape::squared:
    case BubbleShape::minimal: return 0;
  }
  // An enum object can hold a value that matches no enumerator, so a return is still needed after
  // the switch.
  return 0;
}

BubbleLook bubble_look(BubbleShape shape, const std::optional<std::string>& fill, BubbleColour colour) {
  BubbleLook look;
  // Minimal is decided before the fill is looked at, so a minimal bubble stays without colour even
  // when the fill is "clear".
  if (shape == BubbleShape::minimal) return look;
  // Only the border is set on this path; `text` and `background` stay empty, and the writer below
  // emits just a border colour for it.
  if (shape == BubbleShape::outline || is(fill, "clear")) {
    look.kind = BubbleLook::Kind::transparent;
    look.border = colour_text({darkened(colour.red), darkened(colour.green), darkened(colour.blue)});
    return look;
  }
  look.kind = BubbleLook::Kind::filled;
  look.background = look.border = colour_text(colour);
  look.text = colour_text(bubble_text_colour(colour));
  return look;
}

std::string text_conversation_xhtml(const model::TextConversation& conversation, MarkupContext& context) {
  const BubbleShape shape = bubble_shape(conversation.style);
  std::string classes = "text-conversation";
  if (shape == BubbleShape::squared) classes += " text-conversation--squared";
  if (shape == BubbleShape::outline) classes += " text-conversation--outline";
  if (shape == BubbleShape::minimal) classes += " text-conversation--minimal";
  if (is(conversation.edge, "framed")) classes += " text-conversation--framed";
  if (is(conversation.edge, "none")) classes += " text-conversation--bare";
  // An outline bubble is transparent and a minimal one colourless whatever the fill, so the clear
  // class is added only for the two shapes whose look it changes.
  if (is(conversation.bubble_fill, "clear") && (shape == BubbleShape::plain || shape == BubbleShape::squared))
    classes += " text-conversation--clear";

  std::string out = "<div class=\"" + classes + "\">";
  for (const model::TextMessage& message : conversation.messages) {
    const std::string side = message.is_protagonist ? "right" : "left";
    const BubbleColour colour = conversation_bubble_style(
        message.is_protagonist ? conversation.protagonist_bubble_color : conversation.other_bubble_color,
        message.is_protagonist);
    const BubbleLook look = bubble_look(shape, conversation.bubble_fill, colour);
    std::string style;
    if (look.kind == BubbleLook::Kind::transparent) style = " style=\"border-color:" + look.border + "\"";
    if (look.kind == BubbleLook::Kind::filled)
      style = " style=\"background-color:" + look.background + ";border-color:" + look.border +
              ";color:" + look.text + "\"";
    const std::string speaker =
        concat_rendered_items({model::find_by_name_in_sorted_map(message.pro_type_parts, "speaker", message.sender)}, context);
    const std::string text =
        concat_rendered_items({model::find_by_name_in_sorted_map(message.pro_type_parts, "message", message.text)}, context);
    out += "<div class=\"bubble-row bubble-row--" + side + "\"><span class=\"bubble-sender bubble-sender--" + side +
           "\">" + speaker + "</span><div class=\"bubble bubble--" + side + "\"" + style +
           "><span class=\"bubble-text\">" + text + "</span></div></div>";
  }
  return out + "</div>";
}

}  // namespace sorvel::exporting
