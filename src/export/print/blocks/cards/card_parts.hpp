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
#include "src/domain/layout/spans/styled_span.hpp"
#include "src/export/print/context/writer_context.hpp"

namespace sorvel::print {

struct CardPart {
  std::vector<model::TextRun> runs;
  std::uint8_t face = domain::face_regular;  // added to the runs' own marks
  Alignment alignment = Alignment::left;
  std::uint32_t depth = 0;  // indent steps (replies, nested comments)
  float scale = 1;          // relative to the card's text size
  bool space_before = false;  // a gap before the part (a new entry, a new message)
};

struct CardLayout {
  std::vector<CardPart> parts;
  bool framed = true;  // verse and songs stand unframed, set off by space alone
};

// The parts in reading order; blank texts give no part. Redacted text arrives already blacked
// out (U+2588 per hidden character).
// Verse follows the style's block preset (no style: the default). The eight styled kinds are
// not laid out here: they print through the styled renderer.
CardLayout story_card_layout(const model::ContentNode& block, std::string_view language,
                             const model::StyleProfile* style = nullptr);

}  // namespace sorvel::print
