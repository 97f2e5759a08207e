// A styled story block's rows on the pages: each page's chunk drawn on a card in the block's
// paper colour with the decorations of its layout, the bubbles of a conversation and the ruled
// or squared paper of notes, then its rows (header, text, pictures, dividers) from the card's top.
#pragma once

#include "json/result.hpp"
#include "model/story/story.hpp"
#include "pdfwriter/pdfwriter.hpp"
#include "src/export/print/blocks/cards/card_rows.hpp"
#include "src/export/print/blocks/cards/styled_measures.hpp"
#include "src/export/print/context/writer_context.hpp"

namespace sorvel::print {

struct StyledBlockState {
  const model::ContentNode* block = nullptr;
  StyledBlockWords words;
  StyledBlockMeasures measures;
  domain::TextSlot slot;
  pdfwriter::RgbColor ink, paper, accent;
};

// "#rrggbb" as three components 0..1; a pair that is not hexadecimal gives 0.
pdfwriter::RgbColor parse_palette_colour(std::string_view text);

// A social post's initials: the upper-case first characters of the first two words.
std::string social_initials(std::string_view display_name);

// Paper-like layouts (chats, notes, diaries, news, galleries, callouts, timelines, transcripts)
// are filled only; every other card also takes the accent outline.
bool styled_card_is_outlined(const StyledBlockWords& words);

// Draws the card of one chunk from the cursor down (chunk height plus the padding above and
// below); returns the card's bottom edge and leaves the cursor at the content's top.
float draw_styled_block_card(PdfWriterContext& context, const std::vector<StyledBlockRow>& chunk,
                             float chunk_height, const StyledBlockState& state);

// Draws the rows in order from the cursor down.
Result<void> draw_styled_block_rows(PdfWriterContext& context, const std::vector<StyledBlockRow>& chunk,
                                    const StyledBlockState& state);

// Places all rows on the pages, card by card, 0.6 × the body size of space above and below.
Result<void> place_styled_block_rows(PdfWriterContext& context, std::vector<StyledBlockRow> rows,
                                     std::vector<KeepTogetherGroup> groups, const StyledBlockState& state);

}  // namespace sorvel::print
