// The frame of a styled story block: its layout and variant words, the card's width, the
// measures every row is laid out with, and the typography and horizontal frame of each text
// part by its role.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "model/story/story.hpp"
#include "src/domain/layout/spans/styled_span.hpp"

namespace sorvel::print {

// What the card is laid out as ("social", "letter", "gallery" ...) and in which variant.
struct StyledBlockWords {
  std::string layout;
  std::string variant;
};
StyledBlockWords styled_block_words(const model::ContentNode& block);

// A phone screen's width for social posts, a till roll's for receipts, else the text width.
float styled_card_width(const StyledBlockWords& words, float content_width);

struct StyledBlockMeasures {
  float size_pt = 10;  // the block's base size s
  float smm = 0;       // s in millimetres
  float card_width = 0;
  float padding = 0;
  float vertical_padding = 0;
  float inner_width = 0;
  float page_room = 0;
  bool two_columns = false;
  float column_width = 0;
  float column_pitch = 0;
  float gallery_row_height = 0;
  float social_picture_limit = 0;
  float message_indent = 0;
  float right_offset = 0;
  float message_side_margin = 0;
  float gap_before_message = 0;
  float caption_size_pt = 0;
};

// `text_height` is the page height less its top and bottom margins.
StyledBlockMeasures styled_block_measures(float size_pt, float card_width, float text_height);

// The typography and horizontal frame of one text part.
struct StyledPartFrame {
  float size_pt = 0;
  std::uint8_t face = domain::face_regular;
  domain::TextSlot slot;
  float indent = 0;
  float x_offset = 0;  // from the content's left edge
  float width = 0;
  bool two_columns = false;
  float space_before = 0;  // a message's gap above it; 0 for none
};

StyledPartFrame styled_part_frame(std::string_view role, std::uint32_t level, const StyledBlockWords& words,
                                  const domain::TextSlot& block_slot, const StyledBlockMeasures& measures);

// The slot a text part is set in: the block's, or the serif face for the bodies of postcard and
// quote posts.
domain::TextSlot styled_row_slot(std::string_view role, const StyledBlockWords& words,
                                 const domain::TextSlot& block_slot);

// The block's own slot: social posts in the sans face, else by the palette's typeface word.
domain::TextSlot styled_block_slot(const model::ContentNode& block, std::string_view typeface);

}  // namespace sorvel::print
