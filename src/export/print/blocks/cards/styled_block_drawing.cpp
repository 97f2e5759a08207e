/*
 * Paints the rows of a styled block as one card per page. place_styled_block_rows drives the work:
 * it settles picture heights and groups, then for each chunk has the card's background painted
 * before its rows. They share context.cursor_y_mm, which is measured upwards, so moving down the
 * page subtracts. The card drawer leaves it at the top of the content, each row lowers it by its
 * own height, and the driver then sets it to the card's bottom. While a card is drawn,
 * context.default_color holds the card's ink; the surrounding text's colour comes back after each
 * chunk.
 */
#include "src/export/print/blocks/cards/styled_block_drawing.hpp"

#include <algorithm>
#include <cmath>

#include "model/story/utf.hpp"
#include "src/export/print/blocks/cards/card_shapes.hpp"
#include "src/export/print/blocks/figures.hpp"
#include "src/export/print/blocks/paragraphs/paragraph_placement.hpp"
#include "src/export/print/blocks/redaction.hpp"
#include "src/export/print/checks/check_recording.hpp"
#include "src/export/print/pictures/opener_pictures.hpp"
#include "src/domain/print_checks/recorders/print_risk_recorder.hpp"
#include "src/domain/layout/hyphenation/unicode_text.hpp"

namespace sorvel::print {

namespace d = sorvel::domain;
namespace pw = sorvel::pdfwriter;

namespace {

struct FilledRectColour {
  PdfWriterContext& context;
  pw::RgbColor colour;
};

void fill_rect_in_colour(const FilledRectColour& c, float x, float y, float width, float height) {
  draw_filled_rect(c.context, x, y, width, height, c.colour);
}

// The composition's measurer; by character count where none is set.
const d::TextMeasurer& measurer_of(const PdfWriterContext& context) {
  // Static, because the function returns a reference that must outlive the call.
  static const d::CharacterCountMeasurer by_count;
  return context.measurer ? *context.measurer : by_count;
}

bool is_message(std::string_view role) { return role == "message" || role == "message-right"; }

const model::TextConversation* conversation_of(const StyledBlockState& state) {
  return std::get_if<model::TextConversation>(state.block);
}

bool one_of(std::string_view word, std::initializer_list<std::string_view> words) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

// The paper style of a note or diary entry: "lined", "grid" or anything else (plain).
std::string paper_style(const StyledBlockState& state) {
  if (const auto* note = std::get_if<model::WrittenNote>(state.block)) return note->note_style;
  if (const auto* diary = std::get_if<model::DiaryEntryBlock>(state.block)) return diary->paper_style.value_or("");
  return {};
}

// Centres the card in the text area: with a 15 mm margin, 120 mm of content and a 100 mm card, the
// left edge is at 25 mm. The card and its rows both start from this value, so they stay aligned.
float card_left(const PdfWriterContext& context, const StyledBlockState& state) {
  return context.margin_left_mm + (context.content_width_mm() - state.measures.card_width) / 2;
}

// The bubbles behind a conversation's message runs.
void draw_bubbles(PdfWriterContext& context, const std::vector<StyledBlockRow>& chunk, const StyledBlockState& state,
                  float left, float content_top) {
  const auto* talk = conversation_of(state);
  if (!talk || state.words.layout != "conversation") return;
  const auto& m = state.measures;
  // The height of the rows passed so far. It has to grow just as the cursor falls when the rows
  // are drawn later, or the bubbles would slip away from their text.
  float consumed = 0;
  for (std::size_t i = 0; i < chunk.size();) {
    const auto& row = chunk[i];
    if (row.kind != StyledRowKind::text || !is_message(row.role)) {
      consumed += row.height;
      ++i;
      continue;
    }
    float run = 0;
    std::size_t end = i;
    // Neighbouring text rows of the same role share one bubble; a change of role or a row of
    // another kind closes it.
    while (end < chunk.size() && chunk[end].kind == StyledRowKind::text && chunk[end].role == row.role)
      run += chunk[end++].height;
    const bool right = row.role == "message-right";
    // With a padding of 4 mm, the box starts 2.2 mm left of the text and reaches 1.8 mm above and
    // below the run. These overhangs are not part of the row heights, so they extend over the
    // neighbouring rows' space.
    draw_bubble_box(context, row.x_offset + left + m.padding - 0.55f * m.padding,
                    content_top - consumed - run - 0.45f * m.padding, 0.88f * m.inner_width,
                    run + 0.9f * m.padding, right, 2.0f, 0.8f, bubble_edge_from_word(talk->edge),
                    talk->bubble_fill == std::optional<std::string>("clear"),
                    packed_colour(conversation_bubble_colour(
                        right ? talk->protagonist_bubble_color : talk->other_bubble_color, right)));
    consumed += run;
    i = end;
  }
}

void draw_paper_lines(PdfWriterContext& context, const StyledBlockState& state, float left, float bottom,
                      float content_top, float chunk_height) {
  const std::string style = paper_style(state);
  if (style != "lined" && style != "grid") return;
  const auto& m = state.measures;
  // Five parts paper to one part accent: a paper red of 1.0 and an accent red of 0.4 give 0.9, a
  // faint tint of the paper.
  const FilledRectColour tint{context, {(5 * state.paper.red + state.accent.red) / 6,
                                        (5 * state.paper.green + state.accent.green) / 6,
                                        (5 * state.paper.blue + state.accent.blue) / 6}};
  const float pitch = context.line_height_multiplier() * m.smm * context.line_scale;
  // A pitch of zero or less would keep the loops below from ever ending; written this way, the
  // test also stops a NaN.
  if (!(pitch > 0)) return;
  // The first rule lies one pitch below the content's top, and the rules stop before the bottom
  // padding.
  for (float y = content_top - pitch; y > bottom + m.padding; y -= pitch)
    fill_rect_in_colour(tint, left + m.padding, y, m.inner_width, 0.1f);
  if (style != "grid") return;
  // The upright lines start above the bottom padding and are chunk_height tall, so they end
  // exactly at the content's top.
  for (float x = left + m.padding + pitch; x < left + m.card_width - m.padding; x += pitch)
    fill_rect_in_colour(tint, x, bottom + m.padding, 0.1f, chunk_height);
}

void draw_decorations(PdfWriterContext& context, const StyledBlockState& state, float left, float bottom,
                      float height) {
  const auto& m = state.measures;
  const std::string& layout = state.words.layout;
  const FilledRectColour accent{context, state.accent};
  const float top = bottom + height;
  // The layout and the variant are tested separately, so a card can have both a bar or rule from
  // its layout and the invitation's frame.
  if (one_of(layout, {"note", "diary", "callout"})) fill_rect_in_colour(accent, left, bottom, 0.9f, height);
  if (layout == "artifact") fill_rect_in_colour(accent, left, bottom, 1.5f, height);
  if (layout == "transcript" || layout == "news") fill_rect_in_colour(accent, left, top, m.card_width, 0.35f);
  if (layout == "news") fill_rect_in_colour(accent, left, top - 0.8f, m.card_width, 0.15f);
  if (state.words.variant == "invitation") {
    // Four thin bars form a frame 1 mm inside the card's edges.
    fill_rect_in_colour(accent, left + 1, bottom + 1, m.card_width - 2, 0.2f);
    fill_rect_in_colour(accent, left + 1, top - 1, m.card_width - 2, 0.2f);
    fill_rect_in_colour(accent, left + 1, bottom + 1, 0.2f, height - 2);
    fill_rect_in_colour(accent, left + m.card_width - 1, bottom + 1, 0.2f, height - 2);
  }
  if (layout == "artifact") {
    // Dashes 1.2 mm long every 2.4 mm, so gaps and dashes are equal. The line sits within the
    // bottom padding, below the last row.
    for (float x = left + m.padding; x < left + m.card_width - m.padding; x += 2.4f)
      fill_rect_in_colour(accent, x, bottom + 0.45f * m.padding, 1.2f, 0.2f);
  }
}

// Each span with the space after it, as the row advances over them when it is drawn.
float text_width_with_spaces(const PdfWriterContext& context, const StyledBlockRow& row, const d::TextSlot& slot) {
  // This sum has to match the steps draw_text_row takes from span to span; otherwise centred and
  // right-set rows would miss their place.
  float width = 0;
  for (std::size_t i = 0; i < row.spans.size(); ++i)
    width += measure_span_with_space(measurer_of(context), row.spans, i, row.size_pt, slot);
  return width;
}

// The bubble colour a message row's text stands on, when it stands on a filled one.
std::optional<pw::RgbColor> bubble_under(const StyledBlockRow& row, const StyledBlockState& state) {
  const auto* talk = conversation_of(state);
  if (!talk || !is_message(row.role)) return std::nullopt;
  const auto edge = talk->edge.value_or("");
  // The same cases in which bubble_is_filled answers no. Text on an unfilled bubble stands on the
  // card's paper and keeps the card's ink. An absent or unknown edge counts as filled.
  if (edge == "outline" || edge == "minimal" || talk->bubble_fill == std::optional<std::string>("clear"))
    return std::nullopt;
  const bool right = row.role == "message-right";
  return conversation_bubble_colour(right ? talk->protagonist_bubble_color : talk->other_bubble_color, right);
}

void set_text_colour(PdfWriterContext& context, const pw::RgbColor& colour) {
  // Both are set because drawing helpers such as draw_bubble_box go back to default_color when
  // they finish; a fill set alone would be lost at that point.
  context.default_color = colour;
  set_fill_color(context, colour);
}

bool holds_redaction(const d::SpanLine& spans) {
  return std::any_of(spans.begin(), spans.end(),
                     [](const d::StyledSpan& span) { return span.text.find("\xE2\x96\x88") != std::string::npos; });
}

void draw_text_row(PdfWriterContext& context, const StyledBlockRow& row, const StyledBlockState& state,
                   float content_left) {
  const auto& m = state.measures;
  const float y = context.cursor_y_mm;
  // A row of height 0 still needs a real line height to find its baseline. With y at 100 and a 6
  // mm line, the baseline is 95.5, yet the cursor stays at 100, so the next row starts from the
  // same top.
  const float h = row.height == 0 ? context.line_height(row.size_pt) : row.height;
  const float baseline = y - 0.75f * h;
  if (auto bubble = bubble_under(row, state)) set_text_colour(context, ink_on_bubble(*bubble));
  const d::TextSlot slot = styled_row_slot(row.role, state.words, state.slot);
  float x = content_left + row.x_offset;
  // Centred and right-set roles replace x altogether, so their x_offset has no effect.
  if (row.role == "date" || row.role == "masthead" || (row.role == "title" && state.words.variant == "invitation"))
    x = content_left + (m.inner_width - text_width_with_spaces(context, row, slot)) / 2;
  else if (row.role == "meta-right" || row.role == "sender-right")
    x = content_left + m.inner_width - text_width_with_spaces(context, row, slot);
  if (holds_redaction(row.spans)) {
    // Blacked-out characters print as solid bars, not as glyphs a face may lack; every span keeps
    // its own look around them.
    draw_redacted_span_line(context, measurer_of(context), row.spans, slot, row.size_pt, x, baseline);
  } else {
    // Span by span, each moved on by its width with the space after it: the width the row was
    // centred or right-set by.
    context.cursor_y_mm = baseline;
    for (std::size_t i = 0; i < row.spans.size(); ++i) {
      draw_span_at(context, measurer_of(context), row.spans[i], slot, row.size_pt, x);
      x += measure_span_with_space(measurer_of(context), row.spans, i, row.size_pt, slot);
    }
    if (!row.spans.empty()) context.line_log.push_back({context.page_count, baseline});
  }
  // The bars stand in for the glyphs, not for the anchors and index marks this page carries.
  record_anchor_page_labels(context, row.spans);
  // A message on a filled bubble changed the ink, and the next row must start with the card's own.
  set_text_colour(context, state.ink);
  // Counted from the saved y, since the cursor may have been moved to the baseline, and by
  // row.height rather than h, so that a zero-height row takes no space.
  context.cursor_y_mm = y - row.height;
}

Result<void> draw_header_row(PdfWriterContext& context, const StyledBlockRow& row, const StyledBlockState& state,
                             float content_left) {
  const auto& m = state.measures;
  const float y = context.cursor_y_mm;
  const float s = m.size_pt;
  const float lh = context.line_height_multiplier(), k = context.line_scale;
  // The avatar's box is a square of this side, and the name and handle start to its right. All
  // positions below are taken from the fixed y; the cursor moves only at the end.
  const float diameter = 1.92f * m.smm;
  const float column = content_left + diameter + 0.65f * m.padding;
  if (!row.pictures.empty()) {
    const auto& avatar = row.pictures.front();
    if (auto placed = place_picture(context, avatar.asset_id, avatar.picture, content_left, y - diameter, diameter,
                                    diameter);
        !placed)
      return placed;
  } else {
    // Without a loaded avatar, a circle in the accent colour holds the initials of the name.
    auto& layer = context.current_layer();
    pw::layer_add_operation(layer, "w", {pw::PdfObject(0.45)});
    pw::layer_set_color(layer, pw::PaintTarget::outline, state.accent);
    pw::layer_add_polygon(layer, {circle_polygon(content_left + diameter / 2, y - diameter / 2, diameter / 2)},
                          pw::PaintMode::stroke, pw::WindingRule::non_zero);
    const std::string initials = social_initials(row.name);
    // Measured with the face and size used for drawing, or the initials would sit off centre.
    const float width = measure_text_width(context, state.slot, initials, d::face_bold, 0.65f * s);
    draw_text_at_position(context, initials, 0.65f * s, d::face_bold, state.slot,
                          content_left + (diameter - width) / 2, y - 0.66f * diameter);
  }
  // One line of the name in millimetres: at 12 pt, with a multiplier of 1.5 and a scale of 1, it
  // is 15.3 pt or about 5.4 mm. The name's baseline then lies 3.9 mm below y and the handle's one
  // line lower, at 9.3 mm.
  const float name_line = lh * 0.85f * s * mm_per_pt * k;
  draw_text_at_position(context, row.name, 0.85f * s, d::face_bold, state.slot, column,
                        y - 0.72f * name_line);
  draw_text_at_position(context, row.handle, 0.7f * s, d::face_regular, state.slot, column,
                        y - 0.72f * name_line - name_line);
  const float stamp_width = measure_text_width(context, state.slot, row.timestamp, d::face_regular, 0.64f * s);
  draw_text_at_position(context, row.timestamp, 0.64f * s, d::face_regular, state.slot,
                        content_left + m.inner_width - stamp_width,
                        y - 0.72f * lh * 0.64f * s * mm_per_pt * k);
  context.cursor_y_mm = y - row.height;
  return {};
}

Result<void> draw_pictures(PdfWriterContext& context, const StyledBlockRow& row, const StyledBlockState& state,
                           float content_left) {
  const auto& m = state.measures;
  const float y = context.cursor_y_mm;
  if (row.kind == StyledRowKind::picture) {
    // A picture row must hold at least one picture, as front() is taken without a test.
    const auto& p = row.pictures.front();
    if (auto placed = place_picture(context, p.asset_id, p.picture, content_left + (m.inner_width - row.width) / 2,
                                    y - row.height, row.width, row.height);
        !placed)
      return placed;
  } else {
    for (std::size_t i = 0; i < row.pictures.size() && i < 2; ++i) {
      const auto& p = row.pictures[i];
      // Height over width. Each pixel count is raised to at least 1, so a picture without a size
      // cannot cause a division by zero.
      const float r = static_cast<float>(std::max(p.picture.height, 1u)) / static_cast<float>(std::max(p.picture.width, 1u));
      // Fits the picture into its column and the row, keeping its shape. In a 40 mm row with 50 mm
      // columns, a 2000 by 1000 picture would be 80 mm wide; it is cut to 50 by 25 mm and centred
      // with 7.5 mm above and below. A 1000 by 2000 picture keeps the full height at 20 by 40 mm.
      const float width = std::min(row.height / r, m.column_width);
      const float height = r * width;
      if (auto placed = place_picture(context, p.asset_id, p.picture,
                                      content_left + static_cast<float>(i) * m.column_pitch + (m.column_width - width) / 2,
                                      y - row.height + (row.height - height) / 2, width, height);
          !placed)
        return placed;
    }
  }
  context.cursor_y_mm = y - row.height;
  return {};
}

}  // namespace

pw::RgbColor parse_palette_colour(std::string_view text) {
  auto pair = [&](std::size_t at) {
    // A missing or unreadable pair gives 0 for its own channel and leaves the other two as they
    // are.
    if (text.size() < at + 2) return 0.0f;
    int value = 0;
    for (std::size_t i = at; i < at + 2; ++i) {
      const char c = text[i];
      int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
      if (digit < 0) return 0.0f;
      value = value * 16 + digit;
    }
    return static_cast<float>(value) / 255.0f;
  };
  // The first character is skipped unread and six hex digits are expected after it: "#ff8000"
  // gives 1, 128/255 and 0.
  return {pair(1), pair(3), pair(5)};
}

std::string social_initials(std::string_view name) {
  std::string initials;
  int words = 0;
  bool in_word = false;
  for (std::size_t i = 0; i < name.size() && words < 2;) {
    const std::size_t start = i;
    // next moves i past one whole character, so start to i covers all its bytes even when it is
    // not ASCII.
    const char32_t c = model::utf::next(name, i);
    if (model::utf::is_white_space(c)) {
      in_word = false;
      continue;
    }
    if (!in_word) {
      in_word = true;
      ++words;
      // Appended as a string, since the uppercase of one character can be several. "river north
      // press" gives "RN", and a blank name gives an empty string.
      initials += d::full_uppercase(name.substr(start, i - start));
    }
  }
  return initials;
}


bool styled_card_is_outlined(const StyledBlockWords& words) {
  // The listed layouts are only filled; any other layout word, "social" and "artifact" among them,
  // also gets a line in the accent colour.
  return !one_of(words.layout,
                 {"conversation", "note", "news", "diary", "gallery", "callout", "timeline", "transcript"});
}

float draw_styled_block_card(PdfWriterContext& context, const std::vector<StyledBlockRow>& chunk,
                             float chunk_height, const StyledBlockState& state) {
  const auto& m = state.measures;
  const float left = card_left(context, state);
  const float top = context.cursor_y_mm;
  // The chunk's rows plus one padding above and one below; the driver subtracts the same two
  // paddings when it works out the room.
  const float height = chunk_height + 2 * m.padding;
  const float bottom = top - height;
  auto& layer = context.current_layer();
  pw::layer_set_color(layer, pw::PaintTarget::fill, state.paper);
  pw::layer_set_color(layer, pw::PaintTarget::outline, state.accent);
  pw::layer_add_operation(layer, "w", {pw::PdfObject(0.45)});
  const bool social = std::holds_alternative<model::SocialPostBlock>(*state.block) && state.words.layout == "social";
  // Only a social post in its own layout gets rounded corners.
  const float corner = social ? 0.6f * m.padding : 0.0f;
  const bool filled_only = !styled_card_is_outlined(state.words);
  pw::layer_add_polygon(
      layer, {rounded_rect_outline(left, bottom, m.card_width, height, {corner, corner, corner, corner})},
      filled_only ? pw::PaintMode::fill : pw::PaintMode::fill_and_stroke, pw::WindingRule::non_zero);
  pw::layer_set_color(layer, pw::PaintTarget::outline, pw::GreyColor{0});
  // Later paint covers earlier paint, so decorations, bubbles and paper lines all go down after
  // the card's background and before any row.
  draw_decorations(context, state, left, bottom, height);
  const float content_top = top - m.padding;
  draw_bubbles(context, chunk, state, left, content_top);
  draw_paper_lines(context, state, left, bottom, content_top, chunk_height);
  // Set after the decorations, which paint in other colours, so that the rows start in the card's
  // ink.
  set_text_colour(context, state.ink);
  context.cursor_y_mm = content_top;
  return bottom;
}

Result<void> draw_styled_block_rows(PdfWriterContext& context, const std::vector<StyledBlockRow>& chunk,
                                    const StyledBlockState& state) {
  const float content_left = card_left(context, state) + state.measures.padding;
  // Each case lowers the cursor by exactly row.height, which keeps the rows in step with the sums
  // used for paging and for the card's size. A picture that cannot be placed ends the loop, and
  // the rows after it are not drawn.
  for (const auto& row : chunk) {
    switch (row.kind) {
      case StyledRowKind::header:
        if (auto drawn = draw_header_row(context, row, state, content_left); !drawn) return drawn;
        break;
      case StyledRowKind::text:
        draw_text_row(context, row, state, content_left);
        break;
      case StyledRowKind::picture:
      case StyledRowKind::pair:
        if (auto drawn = draw_pictures(context, row, state, content_left); !drawn) return drawn;
        break;
      case StyledRowKind::divider:
        fill_rect_in_colour({context, state.accent}, content_left, context.cursor_y_mm - row.height,
                            state.measures.inner_width, 0.15f);
        // The rule was painted in the accent colour, so the ink is set again for the text that
        // follows.
        set_fill_color(context, state.ink);
        context.cursor_y_mm -= row.height;
        break;
      case StyledRowKind::space:
        context.cursor_y_mm -= row.height;
        break;
    }
  }
  return {};
}

Result<void> place_styled_block_rows(PdfWriterContext& context, std::vector<StyledBlockRow> rows,
                                     std::vector<KeepTogetherGroup> groups, const StyledBlockState& state) {
  // Without rows, not even the gaps around the block are added.
  if (rows.empty()) return {};
  const auto& m = state.measures;
  const std::size_t n = rows.size();
  const auto lower_limit = [&] { return context.margin_bottom_mm + context.note_reserve_mm; };
  // The room leaves out both paddings and a gap before the card. Shrinking comes before the groups
  // are built, because those are tested by their height; it changes no row count, so the indices
  // in groups stay valid.
  shrink_card_pictures(rows, context.cursor_y_mm - lower_limit() - 2 * m.padding - 0.6f * m.smm);
  if (state.words.layout == "conversation") add_conversation_groups(rows, m.page_room, groups);
  if (std::holds_alternative<model::SocialPostBlock>(*state.block) && state.words.layout == "social" &&
      rows_height(rows, 0, n) <= m.page_room)
    groups.push_back({0, n});
  // The typography's own base size, also under Large Print, where the card's text is set larger.
  const float body_gap = 0.6f * context.profile_base_size_pt() * mm_per_pt;
  context.cursor_y_mm -= body_gap;
  const pw::RgbColor saved = context.default_color;
  auto restore = [&] { set_text_colour(context, saved); };
  std::size_t start = 0;
  while (start < n) {
    // With the cursor at 100, the lower limit at 20 and 4 mm of padding, the room is 72 mm. Three
    // opening rows of 30 mm ask for 90 mm if a page can hold that, so the card begins on the next
    // page.
    const float needed = card_chunk_needed(rows, groups, start, m.page_room);
    float room = context.cursor_y_mm - lower_limit() - 2 * m.padding;
    // The break is made even on a fresh page, which gives no more room.
    if (needed > room) {
      restore();
      start_new_page(context);
      room = context.cursor_y_mm - lower_limit() - 2 * m.padding;
    }
    const std::size_t end = card_chunk_end(rows, groups, start, room, m.page_room);
    const std::vector<StyledBlockRow> chunk(rows.begin() + static_cast<std::ptrdiff_t>(start),
                                            rows.begin() + static_cast<std::ptrdiff_t>(end));
    const float height = rows_height(rows, start, end);
    const float bottom = draw_styled_block_card(context, chunk, height, state);
    auto drawn = draw_styled_block_rows(context, chunk, state);
    // The rows end one padding above the card's lower edge, so the cursor is set to that edge for
    // whatever follows.
    context.cursor_y_mm = bottom;
    // Done before the result is checked, so a failed picture also leaves the surrounding text's
    // colour in place.
    restore();
    if (!drawn) return drawn;
    // Only when rows remain, so the text after the block can follow on the last card's page.
    if (end < n) start_new_page(context);
    start = end;
  }
  context.cursor_y_mm -= body_gap;
  return {};
}

}  // namespace sorvel::print
