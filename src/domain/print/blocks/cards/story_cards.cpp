#include "src/domain/print/blocks/cards/story_cards.hpp"

#include <algorithm>
#include <cmath>
#include <map>

#include "model/story/utf.hpp"
#include "src/domain/print/blocks/cards/card_parts.hpp"
#include "src/domain/print/blocks/cards/card_rows.hpp"
#include "src/domain/print/blocks/cards/card_shapes.hpp"
#include "src/domain/print/blocks/figures.hpp"
#include "src/domain/print/blocks/paragraphs/paragraph_placement.hpp"
#include "src/domain/print/blocks/redaction.hpp"
#include "src/domain/print/blocks/section_blocks.hpp"
#include "src/domain/print/checks/check_recording.hpp"
#include "src/domain/print/pictures/reworked_picture.hpp"
#include "src/domain/print/pictures/round_avatar.hpp"
#include "src/domain/print_checks/recorders/print_risk_recorder.hpp"
#include "src/domain/story_blocks/story_palette.hpp"
#include "src/fonts/pdf/text_fitting.hpp"

namespace sorvel::print {

namespace d = sorvel::domain;
namespace pw = sorvel::pdfwriter;

namespace {

constexpr float kPadMm = 3.0f;
// Where a line's baseline lies below its top, as a share of the line height.
constexpr float kAscent = 0.72f;
constexpr std::string_view kFullBlock = "\xE2\x96\x88";

// A part as it will be set: through the paragraph breaker with its marks, or, when it holds
// blacked-out characters, as wrapped lines drawn with redaction bars.
struct PreparedPart {
  const CardPart* part = nullptr;
  ParagraphStyle style;
  std::vector<std::string> redacted_lines;
  float height = 0;
  std::size_t lines = 0;  // a gallery caption's, for pairing it line by line with its neighbour
};

bool holds_redaction(const CardPart& part) {
  for (const auto& run : part.runs) {
    if (run.text.find(kFullBlock) != std::string::npos) return true;
  }
  return false;
}

struct CardColours {
  pw::RgbColor paper{0.94f, 0.94f, 0.92f};
  pw::RgbColor border{0.6f, 0.6f, 0.6f};
  std::optional<pw::RgbColor> ink;
};

std::optional<pw::RgbColor> rgb(const std::string& hex) {
  auto parsed = d::parse_hex_color(hex);
  if (!parsed) return std::nullopt;
  return pw::RgbColor{parsed->r, parsed->g, parsed->b};
}

// The styled kinds in their palette (paper, accent border, ink); the others tinted grey.
CardColours card_colours(const std::optional<d::StoryBlockPalette>& palette) {
  CardColours colours;
  if (!palette) return colours;
  if (auto paper = rgb(palette->paper)) colours.paper = *paper;
  if (auto accent = rgb(palette->accent)) colours.border = *accent;
  colours.ink = rgb(palette->ink);
  return colours;
}

// Where a card stands across the measure and how far its text keeps from its edges. Cards fill
// the measure; a social post is as wide as its variant's screen, centred.
struct CardGeometry {
  float offset = 0;  // from the left margin
  float width = 0;
  float pad = 0;
  float corner = 0;  // radius; 0 for square corners
};

constexpr float kPostWidthMm = 103.71667f;
constexpr float kStoryWidthMm = 69.85f;

bool is_variant(const model::OptionalText& variant, std::string_view word) { return variant && *variant == word; }

CardGeometry card_geometry(const Composition& composition, const model::ContentNode& block, bool framed) {
  const float measure = composition.context->content_width_mm();
  if (const auto* post = std::get_if<model::SocialPostBlock>(&block); post && framed) {
    CardGeometry g;
    g.width = std::min(is_variant(post->variant, "story") ? kStoryWidthMm : kPostWidthMm, measure);
    g.offset = (measure - g.width) / 2;
    g.pad = std::max(2.0f, std::min(0.12f * g.width, em_mm(composition, 1)));
    g.corner = 0.5f * g.pad;
    return g;
  }
  return {0, measure, framed ? kPadMm : 0.0f, 0};
}

void draw_frame(PdfWriterContext& context, const CardColours& colours, const CardGeometry& g, float top,
                float height, bool bordered) {
  const float left = context.margin_left_mm + g.offset;
  auto& layer = context.current_layer();
  pw::layer_set_color(layer, pw::PaintTarget::fill, colours.paper);
  pw::layer_set_color(layer, pw::PaintTarget::outline, colours.border);
  pw::layer_add_operation(layer, "w", {pw::PdfObject(0.5)});
  pw::layer_add_polygon(layer, {rounded_rect_polygon(left, top - height, g.width, height, {g.corner, g.corner, g.corner, g.corner})},
                        bordered ? pw::PaintMode::fill_and_stroke : pw::PaintMode::fill, pw::WindingRule::non_zero);
  pw::layer_set_color(layer, pw::PaintTarget::outline, pw::GreyColor{0});
  set_fill_color(context, context.default_color);
  if (bordered && records_risks(context))
    domain::record_hairline(*context.risk_recorder, domain::kCardBorder, 0.5, context.page_count);
}

// The timestamp's lines for the right column of a header row, greedily filled to the width.
std::vector<std::string> wrap_words(const PdfWriterContext& context, std::string_view text, float size_pt,
                                    float width) {
  std::vector<std::string> lines;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    const std::size_t end = std::min(text.find(' ', i), text.size());
    if (end == i) break;
    const std::string word(text.substr(i, end - i));
    if (!lines.empty() && measure_text_width(context, {}, lines.back() + " " + word, 0, size_pt) <= width) {
      lines.back() += " " + word;
    } else {
      lines.push_back(word);
    }
    i = end;
  }
  return lines;
}

// The header as one row (avatar, name over handle, timestamp on the right) when the names fit
// beside the avatar and the timestamp is short; otherwise stacked as lines before the parts.
struct HeaderRow {
  std::vector<std::string> timestamp_lines;
  float height = 0;
};

std::optional<HeaderRow> header_row(const PdfWriterContext& context, const SocialHeader& header, float size,
                                    float inner, float pad) {
  if (header.name.empty() && header.handle.empty()) return std::nullopt;
  const float column = 0.32f * inner;
  const float room = std::max(1.0f, inner - 2 * pad - 1.5f * pad - column);
  if (measure_text_width(context, {}, header.name, d::face_bold, 0.8f * size) > room) return std::nullopt;
  if (measure_text_width(context, {}, header.handle, d::face_regular, 0.65f * size) > room) return std::nullopt;
  if (model::utf::character_count(header.timestamp) > 40) return std::nullopt;
  HeaderRow row;
  row.timestamp_lines = wrap_words(context, header.timestamp, 0.6f * size, column);
  for (const auto& word : row.timestamp_lines) {
    if (word.find(' ') == std::string::npos && measure_text_width(context, {}, word, 0, 0.6f * size) > column)
      return std::nullopt;
  }
  row.height = std::max({static_cast<float>(row.timestamp_lines.size()) * context.line_height(0.6f * size),
                         context.line_height(0.65f * size) + context.line_height(0.8f * size), 2 * pad});
  return row;
}

// The avatar's picture already cut round on the paper, or the initials in a ringed circle.
Result<void> draw_header_row(PdfWriterContext& context, const SocialHeader& header, const HeaderRow& row,
                             float size, float x0, float inner, float pad, const pw::RgbColor& ring,
                             const std::optional<PlacedPicture>& avatar) {
  const float top = context.cursor_y_mm;
  if (avatar) {
    if (auto placed =
            place_picture(context, *header.avatar_asset_id, *avatar, x0, top - 2 * pad, 2 * pad, 2 * pad);
        !placed)
      return placed;
  } else {
    auto& layer = context.current_layer();
    pw::layer_add_operation(layer, "w", {pw::PdfObject(0.6)});
    pw::layer_set_color(layer, pw::PaintTarget::outline, ring);
    pw::layer_add_polygon(layer, {circle_polygon(x0 + pad, top - pad, pad)}, pw::PaintMode::stroke,
                          pw::WindingRule::non_zero);
    pw::layer_set_color(layer, pw::PaintTarget::outline, pw::GreyColor{0});
    const float initials = measure_text_width(context, {}, header.initials, d::face_bold, 0.65f * size);
    draw_text_at(context, header.initials, 0.65f * size, d::face_bold, {}, x0 + pad - initials / 2,
                 top - 0.62f * 2 * pad);
  }
  const float name_line = context.line_height(0.8f * size);
  const float name_x = x0 + 2.5f * pad;
  draw_text_at(context, header.name, 0.8f * size, d::face_bold, {}, name_x, top - 0.72f * name_line);
  draw_text_at(context, header.handle, 0.65f * size, d::face_regular, {}, name_x, top - 0.72f * name_line - name_line);
  const float stamp_line = context.line_height(0.6f * size);
  float baseline = top - 0.72f * stamp_line;
  for (const auto& line : row.timestamp_lines) {
    const float width = measure_text_width(context, {}, line, d::face_regular, 0.6f * size);
    draw_text_at(context, line, 0.6f * size, d::face_regular, {}, x0 + inner - width, baseline);
    baseline -= stamp_line;
  }
  context.cursor_y_mm = top - row.height;
  return {};
}

// The avatar cut round on the card's paper; nothing when the book has no such picture or it
// cannot be read.
Result<std::optional<PlacedPicture>> avatar_picture(Composition& composition, const std::string& asset_id,
                                                    PaperColour paper) {
  const std::string key = "avatar:" + asset_id + ":" + std::to_string(paper[0]) + "," +
                          std::to_string(paper[1]) + "," + std::to_string(paper[2]);
  return reworked(composition, key, [&]() -> Result<std::optional<pw::RgbImage>> {
    auto pixels = composition.pictures.pixels(asset_id);
    if (!pixels) return make_error(pixels.error());
    if (!pixels.value()) return std::optional<pw::RgbImage>{};
    return std::optional<pw::RgbImage>(round_avatar(**pixels, paper));
  });
}

// A story post's three progress bars across the top of its card.
void draw_story_bars(PdfWriterContext& context, const pw::RgbColor& accent, float x0, float inner) {
  const float bar = (inner - 2 * 1.5f) / 3;
  set_fill_color(context, accent);
  for (int i = 0; i < 3; ++i) {
    draw_filled_rect(context, x0 + static_cast<float>(i) * (bar + 1.5f), context.cursor_y_mm - 0.8f, bar, 0.4f);
  }
}

// The bubbles of a text conversation, from its edge and fill words.
struct BubbleLook {
  BubbleEdge edge = BubbleEdge::bubbles;
  bool clear = false;
  const model::TextConversation* conversation = nullptr;
};

MessageBubble bubble_for(const BubbleLook& look, BubbleSide side) {
  MessageBubble bubble;
  bubble.right = side == BubbleSide::right;
  bubble.edge = look.edge;
  bubble.clear = look.clear;
  bubble.radius = 2.0f;
  bubble.tail_radius = 0.8f;
  bubble.colour = conversation_bubble_colour(
      bubble.right ? look.conversation->protagonist_bubble_color : look.conversation->other_bubble_color, bubble.right);
  return bubble;
}


// The caption under a card's picture: its texts joined with " · ".
std::string joined_caption(std::initializer_list<const model::OptionalText*> fields) {
  std::string joined;
  for (const auto* field : fields) {
    if (!*field) continue;
    const auto text = model::utf::trim(**field);
    if (text.empty()) continue;
    if (!joined.empty()) joined += " \u00B7 ";
    joined += std::string(text);
  }
  return joined;
}

bool id_starts(const std::string& id, std::string_view prefix) { return id.rfind(prefix, 0) == 0; }

// A figure's picture as the card sets it, with a gallery pair's second picture beside it.
struct CardPicture {
  PlacedPicture picture;
  // A gallery pair's second picture, set beside the first.
  std::optional<PlacedPicture> beside;
  std::string beside_asset_id;
};

// Nothing when the file cannot be read or holds no pixels; an error for a refused name.
Result<std::optional<PlacedPicture>> readable_picture(Composition& composition, const std::string& asset_id) {
  auto found = composition.pictures.picture(asset_id);
  if (!found) return make_error(found.error());
  if (!found.value() || found.value()->width == 0 || found.value()->height == 0)
    return std::optional<PlacedPicture>{};
  return found;
}

// How a block numbers and pairs its figures: a gallery numbers them "01", "02" …, and sets two
// that follow each other side by side when the card has room for two columns.
struct FigureSetting {
  bool numbered = false;
  bool pairs = false;
};

std::string figure_number(std::uint32_t n) { return (n < 10 ? "0" : "") + std::to_string(n) + "  "; }

std::string shown_caption(const model::StoryFigure& figure) {
  return joined_caption({&figure.date, &figure.caption, &figure.annotation});
}

CardPart caption_part(std::string text, bool space_before) {
  CardPart part;
  part.runs = {plain_run(std::move(text))};
  part.face = d::face_italic;
  part.alignment = Alignment::centre;
  part.scale = 0.87f;
  part.space_before = space_before;
  return part;
}

CardPart lane_part(std::string text, CardPart::Lane lane) {
  CardPart part;
  part.runs = {plain_run(std::move(text))};
  part.scale = 0.92f;
  part.lane = lane;
  return part;
}

// The figures of the layout replaced by what prints for them: a picture part followed by its
// caption (or a pair of pictures followed by their two captions), or, when the picture cannot
// be read, only its texts.
Result<std::map<std::size_t, CardPicture>> resolve_card_figures(Composition& composition, CardLayout& layout,
                                                                FigureSetting setting) {
  std::vector<CardPart> parts;
  std::map<std::size_t, CardPicture> pictures;
  std::uint32_t counter = 1;
  for (std::size_t i = 0; i < layout.parts.size(); ++i) {
    auto& part = layout.parts[i];
    if (!part.figure) {
      parts.push_back(std::move(part));
      continue;
    }
    const model::StoryFigure figure = *part.figure;
    auto found = readable_picture(composition, figure.asset_id);
    if (!found) return make_error(found.error());
    if (found.value() && setting.pairs && i + 1 < layout.parts.size() && layout.parts[i + 1].figure) {
      const model::StoryFigure second = *layout.parts[i + 1].figure;
      auto beside = readable_picture(composition, second.asset_id);
      if (!beside) return make_error(beside.error());
      // A second picture that cannot be read leaves the first alone; the second shows its texts.
      if (beside.value()) {
        pictures.emplace(parts.size(), CardPicture{std::move(**found), std::move(**beside), second.asset_id});
        parts.push_back(std::move(part));
        parts.push_back(lane_part(figure_number(counter) + shown_caption(figure), CardPart::Lane::left));
        parts.push_back(lane_part(figure_number(counter + 1) + shown_caption(second), CardPart::Lane::right));
        counter += 2;
        ++i;
        continue;
      }
    }
    std::string caption;
    bool space_before = part.space_before;
    if (found.value()) {
      pictures.emplace(parts.size(), CardPicture{std::move(**found), std::nullopt, {}});
      parts.push_back(std::move(part));
      space_before = false;
      caption = shown_caption(figure);
      if (setting.numbered) caption = figure_number(counter++) + caption;
    } else {
      caption = joined_caption({&figure.alt_text, &figure.caption, &figure.date, &figure.annotation});
    }
    if (!caption.empty()) parts.push_back(caption_part(std::move(caption), space_before));
  }
  layout.parts = std::move(parts);
  return pictures;
}

}  // namespace

Result<void> draw_story_card(Composition& composition, const model::ContentNode& block) {
  auto& context = *composition.context;
  CardLayout layout = story_card_layout(block, composition.book.metadata.language, &composition.style);
  const float size = context.base_size_pt() * (layout.framed ? 0.92f : 0.95f);
  const CardGeometry g = card_geometry(composition, block, layout.framed);
  const float pad = g.pad;
  const float inner = std::max(1.0f, g.width - 2 * pad);
  // A gallery's captions and picture pairs stand in two columns when the card is wide enough.
  const float column = (inner - pad) / 2;
  const float pitch = column + pad;
  const auto* document = std::get_if<model::StoryDocumentBlock>(&block);
  FigureSetting figure_setting;
  figure_setting.numbered = document && document->variant == "gallery";
  figure_setting.pairs = figure_setting.numbered && layout.framed && size < 16 && inner > 80;
  auto pictures = resolve_card_figures(composition, layout, figure_setting);
  if (!pictures) return make_error(pictures.error());
  if (layout.parts.empty() && !layout.social_header) return {};
  auto services = composition.paragraph_services();
  const float side = layout.framed ? g.offset + pad : em_mm(composition, 2);
  const float gap = context.line_height(size) * 0.4f;
  const auto palette = d::story_block_palette(block, composition.style.story_blocks);
  const CardColours colours = card_colours(palette);
  const float page_text = context.page_height_mm - context.margin_top_mm - context.margin_bottom_mm;
  const float page_room = std::max(page_text - 2 * pad, 1.0f);

  const auto* post = std::get_if<model::SocialPostBlock>(&block);
  BubbleLook bubbles;
  if (const auto* conversation = std::get_if<model::TextConversation>(&block)) {
    bubbles.conversation = conversation;
    bubbles.edge = bubble_edge_from_word(conversation->edge ? conversation->edge : conversation->style);
    bubbles.clear = conversation->bubble_fill == std::optional<std::string>("clear");
  }
  // A bubble holds its message on 0.88 of the inner width, its edge 0.55 × pad out from the text.
  const float bubble_margin = 0.55f * pad;
  const float bubble_text = std::max(1.0f, 0.88f * inner - 2 * bubble_margin);

  std::optional<HeaderRow> row;
  std::optional<PlacedPicture> avatar;
  float header_height = 0;
  if (layout.social_header) {
    const auto& header = *layout.social_header;
    row = header_row(context, header, size, inner, pad);
    if (row) {
      header_height = row->height;
      if (header.avatar_asset_id) {
        auto round = avatar_picture(composition, *header.avatar_asset_id, paper_bytes(colours.paper));
        if (!round) return make_error(round.error());
        avatar = std::move(*round);
      }
    } else {
      // Stacked: the name, the handle and the timestamp as lines of their own.
      std::vector<CardPart> stacked;
      auto add = [&](const std::string& text, std::uint8_t face, float scale) {
        if (text.empty()) return;
        auto& part = stacked.emplace_back();
        part.runs = {plain_run(text)};
        part.face = face;
        part.scale = scale;
      };
      add(header.name, d::face_bold, 0.9f);
      add(header.handle, d::face_regular, 0.75f);
      add(header.timestamp, d::face_regular, 0.75f);
      if (!layout.parts.empty()) layout.parts.front().space_before = true;
      // The avatar prints small above the stacked lines.
      std::optional<PlacedPicture> small_avatar;
      if (header.avatar_asset_id) {
        auto found = readable_picture(composition, *header.avatar_asset_id);
        if (!found) return make_error(found.error());
        small_avatar = std::move(*found);
      }
      const std::size_t shift = stacked.size() + (small_avatar ? 1 : 0);
      auto moved = std::move(*pictures);
      pictures->clear();
      for (auto& [index, picture] : moved) pictures->emplace(index + shift, std::move(picture));
      if (small_avatar) {
        CardPart& figure = *stacked.emplace(stacked.begin());
        figure.figure = model::StoryFigure{};
        figure.figure->id = "__avatar:" + *header.avatar_asset_id;
        figure.figure->asset_id = *header.avatar_asset_id;
        pictures->emplace(0, CardPicture{std::move(*small_avatar), std::nullopt, {}});
      }
      layout.parts.insert(layout.parts.begin(), stacked.begin(), stacked.end());
    }
  }
  if (row) header_height += 0.6f * pad;
  const bool story_bars = post && is_variant(post->variant, "story");
  if (story_bars) header_height += 2.5f;

  // Pictures: as wide as the card lets them, within a height limit (a post's image by the text
  // size, others by the page); a signature or an avatar kept small.
  const float social_limit = std::min(0.92f * size * 28 * mm_per_pt, 0.7f * page_room);
  const bool news = std::holds_alternative<model::NewsArticleBlock>(block);

  std::vector<PreparedPart> prepared;
  std::vector<CardRow> rows;
  std::vector<KeepTogether> groups;
  if (header_height > 0) rows.push_back({CardRowKind::header, header_height});
  std::vector<std::size_t> sender_rows;
  std::optional<std::size_t> open_pair;  // a gallery pair's row, kept with its captions' first line
  for (std::size_t index = 0; index < layout.parts.size(); ++index) {
    const auto& part = layout.parts[index];
    auto& p = prepared.emplace_back();
    p.part = &part;
    if (part.space_before) rows.push_back({CardRowKind::space, gap});
    if (part.rule_before) rows.push_back({CardRowKind::divider, 0.8f * pad});
    if (auto found = pictures->find(index); found != pictures->end() && found->second.beside) {
      rows.push_back({CardRowKind::pair, std::min(0.4f * page_room, 0.75f * column), 0, prepared.size() - 1});
      rows.push_back({CardRowKind::space, 0.4f * pad});
      open_pair = rows.size() - 2;
      continue;
    }
    if (auto found = pictures->find(index); found != pictures->end()) {
      const PlacedPicture& picture = found->second.picture;
      const float ratio = static_cast<float>(picture.height) / static_cast<float>(picture.width);
      const std::string& id = part.figure->id;
      const float width_limit = id_starts(id, "__signature") ? 0.4f * inner
                                : id_starts(id, "__avatar")  ? 2.5f * size * mm_per_pt
                                                             : inner;
      const float height_limit = post ? social_limit : (news ? 0.2f : 0.42f) * page_room;
      const float width = std::min(width_limit, height_limit / ratio);
      rows.push_back({CardRowKind::picture, ratio * width, width, prepared.size() - 1});
      const bool captioned = index + 1 < layout.parts.size() && !layout.parts[index + 1].figure &&
                             !layout.parts[index + 1].space_before;
      rows.push_back({CardRowKind::space, (captioned ? 0.4f : 0.5f) * pad});
      if (captioned) groups.push_back({rows.size() - 2, rows.size() + 1});
      continue;
    }
    p.style.size_pt = size * part.scale;
    if (part.lane != CardPart::Lane::none) {
      // A pair's two captions, each in its column under its picture, line against line.
      const bool right = part.lane == CardPart::Lane::right;
      p.style.left_indent_mm = side + (right ? pitch : 0);
      p.style.right_indent_mm = side + (right ? 0 : pitch);
      p.style.base_face = part.face;
      if (palette && palette->typeface == "mono") p.style.slot = {d::TextSlot::Kind::monospace, 0, {}};
      const float line = context.line_height(p.style.size_pt);
      p.lines = static_cast<std::size_t>(
          std::max(1L, std::lround(paragraph_height(context, services, part.runs, p.style) / line)));
      if (!right) continue;
      const bool after_left = index > 0 && layout.parts[index - 1].lane == CardPart::Lane::left;
      const std::size_t left_lines = after_left ? prepared[prepared.size() - 2].lines : 0;
      if (open_pair) {
        groups.push_back({*open_pair, rows.size() + (left_lines > 0 ? 2 : 1)});
        open_pair.reset();
      }
      for (std::size_t k = 0; k < std::max(left_lines, p.lines); ++k) {
        const std::size_t first = rows.size();
        const auto at = static_cast<std::uint32_t>(k);
        if (k < left_lines) rows.push_back({CardRowKind::text, 0, 0, prepared.size() - 2, at, 1});
        if (k < p.lines)
          rows.push_back({CardRowKind::text, line, 0, prepared.size() - 1, at, 1});
        else
          rows.push_back({CardRowKind::space, line});
        groups.push_back({first, rows.size()});
      }
      rows.push_back({CardRowKind::divider, 0.8f * pad});
      continue;
    }
    p.style.left_indent_mm = side + em_mm(composition, static_cast<float>(part.depth));
    p.style.right_indent_mm = side;
    if (bubbles.conversation && part.bubble != BubbleSide::none) {
      (part.bubble == BubbleSide::right ? p.style.left_indent_mm : p.style.right_indent_mm) += inner - bubble_text;
    }
    p.style.alignment = part.alignment;
    p.style.base_face = part.face;
    if (palette && palette->typeface == "mono") p.style.slot = {d::TextSlot::Kind::monospace, 0, {}};
    const float line = context.line_height(p.style.size_pt);
    std::size_t lines = 0;
    if (holds_redaction(part)) {
      const float measure = context.content_width_mm() - p.style.left_indent_mm - p.style.right_indent_mm;
      const std::string text = joined_text(part.runs);
      if (context.font_table) {
        p.redacted_lines = fonts::wrap_text_to_width(*context.font_table, text, p.style.size_pt,
                                                     static_cast<fonts::FaceStyle>(part.face),
                                                     {fonts::SlotKind::Body, 0, 0}, measure, false, 0);
      }
      if (p.redacted_lines.empty()) p.redacted_lines.push_back(text);
      lines = p.redacted_lines.size();
      p.height = line * static_cast<float>(lines);
    } else {
      p.height = paragraph_height(context, services, part.runs, p.style);
      lines = static_cast<std::size_t>(std::lround(p.height / line));
    }
    if (part.sender) sender_rows.push_back(rows.size());
    if (bubbles.conversation && part.bubble != BubbleSide::none) {
      // A message stays whole in its bubble.
      p.height += 2 * 0.45f * pad;
      rows.push_back({CardRowKind::text, p.height, 0, prepared.size() - 1, 0, static_cast<std::uint32_t>(lines)});
      continue;
    }
    for (std::size_t k = 0; k < std::max<std::size_t>(lines, 1); ++k)
      rows.push_back({CardRowKind::text, line, 0, prepared.size() - 1, static_cast<std::uint32_t>(k), 1});
  }

  // A conversation keeps each sender with their message; a post that fits a page stays whole.
  for (std::size_t s = 0; s < sender_rows.size(); ++s) {
    const std::size_t first = sender_rows[s];
    const std::size_t end = s + 1 < sender_rows.size() ? sender_rows[s + 1] : rows.size();
    if (rows_height(rows, first, end) <= page_room) {
      groups.push_back({first, end});
      continue;
    }
    for (std::size_t r = first + 1; r < end; ++r) {
      if (rows[r].kind == CardRowKind::text && prepared[rows[r].part].part->bubble != BubbleSide::none) {
        groups.push_back({first, std::min(end, r + 2)});
        break;
      }
    }
  }
  if (post && layout.framed && rows_height(rows, 0, rows.size()) <= page_room) groups.push_back({0, rows.size()});

  // The flow's cursor is the baseline of its next line; the card works from its top edge, 0.6 em
  // below the descenders of the line before it, and gives the flow back the same way.
  const float flow_ascent = kAscent * context.line_height(context.base_size_pt());
  if (!at_page_top(context)) context.cursor_y_mm += flow_ascent - em_mm(composition, 0.6f);
  const auto lower_limit = [&] { return context.margin_bottom_mm + context.note_reserve_mm; };
  shrink_card_pictures(rows, context.cursor_y_mm - lower_limit() - 2 * pad);

  const float x0 = context.margin_left_mm + g.offset + pad;
  const pw::RgbColor ink = layout.framed && colours.ink ? *colours.ink : context.default_color;
  // Only a plain post shows its outline among the social variants.
  const bool bordered = layout.bordered && (!post || !post->variant || is_variant(post->variant, "post"));

  // Draws the rows [first, end) from the cursor down.
  auto draw_rows = [&](std::size_t first, std::size_t end) -> Result<void> {
    for (std::size_t r = first; r < end; ++r) {
      const CardRow& card_row = rows[r];
      if (card_row.kind == CardRowKind::space) {
        context.cursor_y_mm -= card_row.height;
      } else if (card_row.kind == CardRowKind::header) {
        const float top = context.cursor_y_mm;
        if (story_bars) {
          if (layout.framed) {
            draw_story_bars(context, colours.border, x0, inner);
            set_fill_color(context, ink);
          }
          context.cursor_y_mm -= 2.5f;
        }
        if (row) {
          const bool accent_avatar =
              post && (is_variant(post->variant, "quote") || is_variant(post->variant, "postcard"));
          if (auto drawn = draw_header_row(context, *layout.social_header, *row, size, x0, inner, pad,
                                           accent_avatar && layout.framed ? colours.border : ink, avatar);
              !drawn)
            return drawn;
        }
        context.cursor_y_mm = top - card_row.height;
      } else if (card_row.kind == CardRowKind::picture) {
        const PreparedPart& p = prepared[card_row.part];
        const auto& picture = pictures->at(static_cast<std::size_t>(p.part - layout.parts.data())).picture;
        const float bottom = context.cursor_y_mm - card_row.height;
        if (auto placed = place_picture(context, p.part->figure->asset_id, picture,
                                        x0 + (inner - card_row.width) / 2, bottom, card_row.width, card_row.height);
            !placed)
          return placed;
        context.cursor_y_mm = bottom;
      } else if (card_row.kind == CardRowKind::pair) {
        // Each picture as large as its column and the row allow, centred in its cell.
        const PreparedPart& p = prepared[card_row.part];
        const auto& pair = pictures->at(static_cast<std::size_t>(p.part - layout.parts.data()));
        const float bottom = context.cursor_y_mm - card_row.height;
        for (int i = 0; i < 2; ++i) {
          const PlacedPicture& picture = i == 0 ? pair.picture : *pair.beside;
          const float ratio = static_cast<float>(picture.height) / static_cast<float>(picture.width);
          const float width = std::min(card_row.height / ratio, column);
          const float height = ratio * width;
          if (auto placed = place_picture(context, i == 0 ? p.part->figure->asset_id : pair.beside_asset_id,
                                          picture, x0 + static_cast<float>(i) * pitch + (column - width) / 2,
                                          bottom + (card_row.height - height) / 2, width, height);
              !placed)
            return placed;
        }
        context.cursor_y_mm = bottom;
      } else if (card_row.kind == CardRowKind::divider) {
        context.cursor_y_mm -= card_row.height;
        if (layout.framed) {
          set_fill_color(context, colours.border);
          draw_filled_rect(context, x0, context.cursor_y_mm, inner, 0.15f);
          set_fill_color(context, ink);
        }
      } else {
        const float top = context.cursor_y_mm;
        const std::size_t first_row = r;
        const PreparedPart& p = prepared[card_row.part];
        // The text rows of one part that follow each other are set together.
        std::size_t last = r;
        while (last + 1 < end && rows[last + 1].kind == CardRowKind::text && rows[last + 1].part == card_row.part)
          ++last;
        const std::size_t first_line = card_row.line;
        const std::size_t end_line = rows[last].line + rows[last].lines;
        r = last;
        const bool in_bubble = layout.framed && bubbles.conversation && p.part->bubble != BubbleSide::none;
        if (in_bubble) {
          MessageBubble bubble = bubble_for(bubbles, p.part->bubble);
          bubble.x = context.margin_left_mm + p.style.left_indent_mm - bubble_margin;
          bubble.width = bubble_text + 2 * bubble_margin;
          bubble.height = p.height;
          bubble.y = context.cursor_y_mm - p.height;
          draw_message_bubble(context, bubble);
          set_fill_color(context, bubble_is_filled(bubble) && bubble.edge != BubbleEdge::minimal
                                      ? ink_on_bubble(bubble.colour)
                                      : ink);
          context.cursor_y_mm -= 0.45f * pad;
        }
        if (p.redacted_lines.empty()) {
          // The paragraph sets its first baseline at the cursor: one ascent below the rows' top.
          const float ascent = kAscent * context.line_height(p.style.size_pt);
          context.cursor_y_mm -= ascent;
          place_paragraph_lines(context, services, p.part->runs, p.style, first_line, end_line);
          context.cursor_y_mm += ascent;
        } else {
          const float line = context.line_height(p.style.size_pt);
          for (std::size_t k = first_line; k < end_line && k < p.redacted_lines.size(); ++k) {
            draw_redacted_text_at(context, p.redacted_lines[k], p.style.size_pt, p.part->face, {},
                                  context.margin_left_mm + p.style.left_indent_mm, context.cursor_y_mm - line * 0.8f);
            context.cursor_y_mm -= line;
          }
        }
        if (in_bubble) {
          context.cursor_y_mm -= 0.45f * pad;
          set_fill_color(context, ink);
        }
        // A row of no height (a caption's left column) leaves its line beside the next row's.
        context.cursor_y_mm = top - rows_height(rows, first_row, last + 1);
      }
    }
    return {};
  };

  // One card per page: each chunk of rows that fits where it lands, framed on its own.
  std::size_t start = 0;
  while (start < rows.size()) {
    const float needed = card_chunk_needed(rows, groups, start, page_room);
    float room = context.cursor_y_mm - lower_limit() - 2 * pad;
    if (needed > room && !at_page_top(context)) {
      start_new_page(context);
      room = context.cursor_y_mm - lower_limit() - 2 * pad;
    }
    const std::size_t end = card_chunk_end(rows, groups, start, room, page_room);
    const float height = rows_height(rows, start, end);
    const float top = context.cursor_y_mm;
    if (layout.framed) {
      draw_frame(context, colours, g, top, height + 2 * pad, bordered);
      if (colours.ink) set_fill_color(context, *colours.ink);
    }
    context.cursor_y_mm -= pad;
    auto drawn = draw_rows(start, end);
    set_fill_color(context, context.default_color);
    if (!drawn) return drawn;
    context.cursor_y_mm = top - height - 2 * pad;
    if (end < rows.size()) start_new_page(context);
    start = end;
  }
  context.cursor_y_mm -= em_mm(composition, 0.6f) + flow_ascent;
  if (!line_fits(context, 0)) start_new_page(context);
  return {};
}

}  // namespace sorvel::print
