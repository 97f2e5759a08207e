/*
 * Turns a styled block into the words, card width and measures that its rows are laid out with.
 * The layout and variant words come first, because the card's width is chosen from them; the
 * measures then follow from the base size, that width and the page's text height. A text part gets
 * its type size, face, slot and horizontal frame from its role, read against those words and
 * measures. No state is kept between calls. Type sizes are in points, while widths, offsets and
 * gaps are in millimetres.
 */
#include "src/export/print/blocks/cards/styled_measures.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace sorvel::print {

namespace d = sorvel::domain;

namespace {

// 25.4 mm to the inch over 72 points to the inch.
constexpr float kMmPerPt = 0.35277778f;

std::string text_or(const model::OptionalText& text, std::string fallback) { return text ? *text : fallback; }

struct RoleLook {
  float factor = 1;
  std::uint8_t face = d::face_regular;
};

// The factor scales the block's base size, so at 10 pt a title is 8.5 pt in a social post, 12 in a
// callout, 17 in news and 14 elsewhere. A role without an entry keeps the base size and the
// regular face.
RoleLook role_look(std::string_view role, const StyledBlockWords& words) {
  const bool social = words.layout == "social";
  if (role == "title")
    return {social ? 0.85f : words.layout == "callout" ? 1.2f : words.layout == "news" ? 1.7f : 1.4f, d::face_bold};
  if (role == "subtitle") return {1.05f, d::face_italic};
  if (role == "masthead") return {words.layout == "news" ? 1.9f : 1.3f, d::face_bold};
  if (role == "meta" || role == "meta-right" || role == "date") return {0.75f, d::face_regular};
  if (role == "label" || role == "sender" || role == "sender-right" || role == "comment-author")
    return {0.85f, d::face_bold};
  if (role == "quote" || role == "quote-right" || role == "annotation" || role == "signature")
    return {0.95f, d::face_italic};
  if (role == "field") return {0.9f, d::face_regular};
  if (role == "prompt") return {1.0f, d::face_bold};
  if (role == "social-counts") return {0.72f, d::face_bold};
  if (role == "caption") return {0.8f, d::face_italic};
  if (role == "body" && social) {
    if (words.variant == "postcard") return {1.0856f, d::face_regular};
    if (words.variant == "quote") return {1.38f, d::face_regular};
    if (words.variant == "story") return {1.012f, d::face_regular};
    return {0.92f, d::face_regular};
  }
  return {};
}

}  // namespace

StyledBlockWords styled_block_words(const model::ContentNode& block) {
  // A document block's own variant becomes the layout word and its artifact type the variant word,
  // so a "receipt" is recognised by the artifact type. A node of any type not named here gives two
  // empty words.
  return std::visit(
      [](const auto& b) -> StyledBlockWords {
        using T = std::decay_t<decltype(b)>;
        if constexpr (std::is_same_v<T, model::StoryDocumentBlock>) return {b.variant, text_or(b.artifact_type, "")};
        else if constexpr (std::is_same_v<T, model::TextConversation>) return {"conversation", ""};
        else if constexpr (std::is_same_v<T, model::WrittenNote>) return {"note", ""};
        else if constexpr (std::is_same_v<T, model::SocialPostBlock>) return {"social", text_or(b.variant, "post")};
        else if constexpr (std::is_same_v<T, model::LetterBlock>) return {"letter", ""};
        else if constexpr (std::is_same_v<T, model::DiaryEntryBlock>) return {"diary", ""};
        else if constexpr (std::is_same_v<T, model::TimelineBlock>) return {"timeline", ""};
        else if constexpr (std::is_same_v<T, model::NewsArticleBlock>) return {"news", ""};
        else return {};
      },
      static_cast<const model::ContentNodeVariant&>(block));
}

float styled_card_width(const StyledBlockWords& words, float content_width) {
  // The caps only narrow the card: where the content is 60 mm wide, every card is 60 mm wide.
  float most = content_width;
  if (words.layout == "social") most = words.variant == "story" ? 69.85f : 103.71667f;
  else if (words.variant == "receipt") most = 84.666664f;
  return std::min(content_width, most);
}

StyledBlockMeasures styled_block_measures(float size_pt, float card_width, float text_height) {
  StyledBlockMeasures m;
  m.size_pt = size_pt;
  m.smm = size_pt * kMmPerPt;
  m.card_width = card_width;
  // The padding follows the type size within 2 to 6 mm, but takes at most 12 % of the card on each
  // side. At 10 pt a 100 mm card gets 3.53 mm and an inner width of 92.9 mm; a 20 mm card gets 2.4
  // mm.
  m.padding = std::min(std::clamp(m.smm, 2.0f, 6.0f), 0.12f * card_width);
  m.vertical_padding = 2 * m.padding;
  m.inner_width = std::max(card_width - 2 * m.padding, 1.0f);
  m.page_room = std::max(text_height - 2 * m.padding, 1.0f);
  m.two_columns = size_pt < 16 && m.inner_width > 80;
  m.column_width = (m.inner_width - m.padding) * 0.5f;
  m.column_pitch = m.column_width + m.padding;
  m.gallery_row_height = std::min(0.4f * m.page_room, 0.75f * m.column_width);
  // The second bound is 28 times the 0.92 body size of an ordinary social post, about 91 mm at 10
  // pt.
  m.social_picture_limit = std::min(0.7f * m.page_room, 28 * 0.92f * size_pt * kMmPerPt);
  m.message_indent = 0.7f * m.padding;
  m.right_offset = 0.12f * m.inner_width;
  m.message_side_margin = m.message_indent + m.right_offset;
  m.gap_before_message = 0.6f * m.padding;
  m.caption_size_pt = 0.8f * size_pt;
  return m;
}

StyledPartFrame styled_part_frame(std::string_view role, std::uint32_t level, const StyledBlockWords& words,
                                  const d::TextSlot& block_slot, const StyledBlockMeasures& m) {
  StyledPartFrame frame;
  // No role word is shorter than 4 or longer than 14 characters.
  const RoleLook look = role.size() < 4 || role.size() > 14 ? RoleLook{} : role_look(role, words);
  frame.size_pt = look.factor * m.size_pt;
  frame.face = look.face;
  frame.slot = styled_row_slot(role, words, block_slot);
  // Nesting deeper than two levels indents no further, so deep parts keep a usable width.
  frame.indent = static_cast<float>(std::min<std::uint32_t>(level, 2)) * m.padding;
  const float w = m.inner_width;
  // Messages of both sides come out equally wide, and the right one is shifted by right_offset.
  // With an inner width of 92.9 mm, padding of 3.53 mm and no indent, both are 76.9 mm wide,
  // starting at 2.5 mm and 13.6 mm.
  if (role == "message") {
    frame.x_offset = frame.indent + m.message_indent;
    frame.width = w - frame.x_offset - m.message_side_margin;
    frame.space_before = m.gap_before_message;
  } else if (role == "message-right") {
    frame.x_offset = frame.indent + m.message_indent + m.right_offset;
    frame.width = w - frame.x_offset - m.message_indent;
    frame.space_before = m.gap_before_message;
  } else if (role == "quote-right" || role == "sender-right") {
    frame.x_offset = frame.indent + m.right_offset;
    frame.width = w - frame.x_offset;
  } else if (role == "columns" && m.two_columns) {
    frame.x_offset = frame.indent;
    frame.width = m.column_width;
    frame.two_columns = true;
  } else {
    frame.x_offset = frame.indent;
    frame.width = w - frame.indent;
  }
  return frame;
}

d::TextSlot styled_row_slot(std::string_view role, const StyledBlockWords& words, const d::TextSlot& block_slot) {
  if (role == "body" && words.layout == "social" && (words.variant == "postcard" || words.variant == "quote"))
    return {d::TextSlot::Kind::story_serif, 0, {}};
  return block_slot;
}

d::TextSlot styled_block_slot(const model::ContentNode& block, std::string_view typeface) {
  // Social posts are tested first, so the typeface word has no effect on them; a word other than
  // "sans" or "mono" gives the serif face.
  if (std::holds_alternative<model::SocialPostBlock>(block) || typeface == "sans")
    return {d::TextSlot::Kind::story_sans, 0, {}};
  if (typeface == "mono") return {d::TextSlot::Kind::monospace, 0, {}};
  return {d::TextSlot::Kind::story_serif, 0, {}};
}

}  // namespace sorvel::print
