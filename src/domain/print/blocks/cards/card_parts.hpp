// What a story block prints inside its card, kind by kind: titles and labels, the body runs
// with their marks, speaker labels, attribution lines, list-like entries. Each part says how it
// is set (face, alignment, indent depth); the card drawer only places them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/story/parts.hpp"
#include "model/story/story.hpp"
#include "src/domain/print/context/writer_context.hpp"

namespace sorvel::print {

// A conversation's message sits in a speech bubble: the others' on the left, the protagonist's on
// the right.
enum class BubbleSide : std::uint8_t { none, left, right };

struct CardPart {
  std::vector<model::TextRun> runs;
  std::uint8_t face = domain::face_regular;  // added to the runs' own marks
  Alignment alignment = Alignment::left;
  std::uint32_t depth = 0;  // indent steps (replies, nested comments)
  float scale = 1;          // relative to the card's text size
  bool space_before = false;  // a gap before the part (a new entry, a new message)
  BubbleSide bubble = BubbleSide::none;
  bool sender = false;  // a conversation's sender label, which opens a message group
  bool rule_before = false;  // a social post's counts line, set off from the post by a rule
  // A picture of the block (a figure, a post's image, a message's image): no runs; the card
  // drawer sets the picture with its caption, or only its texts when the picture cannot be read.
  std::optional<model::StoryFigure> figure;
  // A gallery pair's caption under its picture: the left or the right column, line against line
  // with the other caption.
  enum class Lane : std::uint8_t { none, left, right } lane = Lane::none;
};

// A social post's header: the avatar circle with the initials, the display name with the handle
// below it, and the timestamp in a column on the right. The card drawer sets it as one row when
// it fits, else stacked as lines.
struct SocialHeader {
  std::string initials;
  std::string name;
  std::string handle;
  std::string timestamp;
  std::optional<std::string> avatar_asset_id;  // the picture in the circle, the initials without it
};

struct CardLayout {
  std::vector<CardPart> parts;
  bool framed = true;  // verse and songs stand unframed, set off by space alone
  bool bordered = true;  // a framed card's outline (a letter's "plain" preset has none)
  std::optional<SocialHeader> social_header;  // before the parts
};

// The upper-case first characters of the first two words ("Ada  van Loon" gives "AV").
std::string social_initials(std::string_view display_name);

// The parts in reading order; blank texts give no part. Redacted text arrives already blacked
// out (U+2588 per hidden character).
// Verse and letters follow the style's block presets (no style: the defaults).
CardLayout story_card_layout(const model::ContentNode& block, std::string_view language,
                             const model::StyleProfile* style = nullptr);

}  // namespace sorvel::print
