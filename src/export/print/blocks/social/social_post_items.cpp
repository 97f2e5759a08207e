/*
 * Measures a social post and lists its parts from top to bottom, so that page fitting can work
 * from heights and indices alone. build_social_post_items first fixes the card's sizes from the
 * variant and the page, then an ItemBuilder holding a reference to the card appends header,
 * picture, text, counts and comments in reading order. Text is wrapped to inner_width as it is
 * added, so the sizes must stand before the first item. The section marks are item counts taken
 * between the appends; inserting an item before a mark afterwards would make it point at the wrong
 * place.
 */
#include "src/export/print/blocks/social/social_post_items.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "model/story/labels.hpp"
#include "model/story/story_text.hpp"
#include "model/story/utf.hpp"
#include "src/domain/layout/breaking/styled_wrapping.hpp"
#include "src/export/print/blocks/lines/left_text.hpp"

namespace sorvel::print {

namespace d = sorvel::domain;
namespace pw = sorvel::pdfwriter;
namespace utf = sorvel::model::utf;

namespace {

// Caps rather than fixed widths: a page whose content is narrower than the cap sets the card's
// width instead.
constexpr float kPostWidthMm = 103.71667f;
constexpr float kStoryWidthMm = 69.85f;

bool present(const std::optional<std::string>& text) { return text && !utf::is_blank(*text); }

// Splits at Unicode white space, one whole character at a time, so a multi-byte character is never
// cut. Runs of white space give no empty words.
std::vector<std::string> words_of(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t start = i;
    if (utf::is_white_space(utf::next(text, i))) {
      if (!word.empty()) words.push_back(std::move(word));
      // The move leaves the string in an unspecified state; clearing it makes the next word start
      // empty.
      word.clear();
    } else {
      word.append(text, start, i - start);
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

// Appends straight to the card and reads its inner_width and pad at each call. It owns nothing, so
// context, measurer and card must outlive it.
struct ItemBuilder {
  const PdfWriterContext& context;
  const d::TextMeasurer& measurer;
  SocialPostItems& card;

  void spacing(SocialItemKind kind, float height) {
    SocialPostItem item;
    item.kind = kind;
    item.height = height;
    card.items.push_back(std::move(item));
  }
  void gap(float height) { spacing(SocialItemKind::gap, height); }
  void rule(float height) { spacing(SocialItemKind::rule, height); }

  void lines(const std::vector<model::TextRun>& runs, float size_pt, std::uint8_t face) {
    d::PostTextRequest request;
    request.text_width = card.inner_width;
    request.max_line_height = std::numeric_limits<float>::max();
    request.font_size = size_pt;
    request.base_face = face;
    request.line_height_multiplier = context.line_height_multiplier();
    request.line_spacing = context.line_scale;
    std::vector<d::PostTextLine> laid;
    d::layout_post_text(measurer, request, runs, laid);
    // One item for each laid line, so that a page break can fall between any two lines.
    for (auto& line : laid) {
      SocialPostItem item;
      item.kind = SocialItemKind::text_line;
      item.height = line.line_height;
      item.spans = std::move(line.spans);
      item.size_pt = line.font_size;
      card.items.push_back(std::move(item));
    }
  }

  void text(const std::string& text, float size_pt, std::uint8_t face) {
    model::TextRun run;
    run.text = text;
    lines({run}, size_pt, face);
  }

  // The one-row header, when the names fit beside the avatar and the timestamp is short.
  bool header_row(const model::SocialPostBlock& post, float size) {
    // All checks come before the append: a false return leaves the card untouched, and the caller
    // stacks the fields as lines instead.
    const std::string name = post.display_name.value_or("");
    const std::string handle = post.handle.value_or("");
    const std::string stamp = post.timestamp.value_or("");
    const float inner = card.inner_width;
    const float pad = card.pad;
    const float column = 0.32f * inner;
    // What is left for the names beside the timestamp's column. With inner 96 and pad 4 the column
    // is 30.72 and the room 96 - 8 - 6 - 30.72 = 51.28 mm.
    const float room = std::max(1.0f, inner - 2 * pad - 1.5f * pad - column);
    if (measure_text_width(context, {}, name, d::face_bold, 0.8f * size) > room) return false;
    if (measure_text_width(context, {}, handle, d::face_regular, 0.65f * size) > room) return false;
    if (utf::character_count(stamp) > 40) return false;
    // The stamp may wrap in its column, but only between words: a single word wider than the
    // column rejects the row.
    for (const auto& word : words_of(stamp))
      if (measure_text_width(context, {}, word, d::face_regular, 0.6f * size) > column) return false;
    // Estimates how many characters a stamp line holds, taking 0.45 of the type size as a
    // character's width. At size 10 that is about 0.95 mm, so a column of 30.72 mm gives 32. The
    // 60 stands only when the size gives no positive width.
    const float divisor = 0.45f * 0.6f * size * mm_per_pt;
    std::uint64_t limit = 60;
    if (divisor > 0)
      limit = std::max<std::uint64_t>(1, static_cast<std::uint64_t>(std::floor(column / divisor)));
    SocialPostItem row;
    row.kind = SocialItemKind::header_row;
    row.display_name = name;
    row.handle = handle;
    row.right_lines = wrap_body_text(context, stamp, limit, column, d::face_regular, 0.6f * size);
    // The tallest of the stamp's lines, the name and handle stacked, and the 2 × pad also set
    // aside in the width.
    row.height = std::max({static_cast<float>(row.right_lines.size()) * context.line_height(0.6f * size),
                           context.line_height(0.65f * size) + context.line_height(0.8f * size), 2 * pad});
    card.items.push_back(std::move(row));
    return true;
  }
};

}  // namespace

SocialVariant social_variant(const std::optional<std::string>& variant) {
  static const SocialVariant rows[] = {
      {"post", kPostWidthMm, {255, 255, 255}, {32, 39, 43}, {217, 217, 211}, 1.0f, true, false},
      {"story", kStoryWidthMm, {23, 38, 56}, {247, 244, 235}, {247, 244, 235}, 1.25f, false, false},
      {"quote", kPostWidthMm, {57, 43, 59}, {255, 248, 237}, {220, 184, 108}, 0.5625f, false, true},
      {"postcard", kPostWidthMm, {247, 242, 232}, {32, 39, 43}, {169, 80, 54}, 0.75f, false, true},
  };
  if (!variant) return rows[0];
  for (const auto& row : rows)
    if (row.name == *variant) return row;
  // The copy keeps the name "post", so the builder treats an unknown variant as a post in
  // everything but the outline.
  SocialVariant other = rows[0];
  other.outlined = false;
  return other;
}

// Scales 0 to 255 down to 0 to 1: 217 becomes about 0.851.
pw::RgbColor pdf_colour(const Rgb8& colour) {
  return {colour[0] / 255.0f, colour[1] / 255.0f, colour[2] / 255.0f};
}

SocialPostItems build_social_post_items(const PdfWriterContext& context, const model::SocialPostBlock& post,
                                        const model::Book& book, PictureSource& pictures, float size_pt) {
  const float size = size_pt;
  const float em = size * mm_per_pt;
  SocialPostItems card;
  card.variant = social_variant(post.variant);
  const std::string_view variant = card.variant.name;
  card.width = std::min(card.variant.width_cap_mm, context.content_width_mm());
  // One em, but at most 12% of the card's width and never under 2 mm. On a card 100 mm wide, 10 pt
  // gives about 3.53 mm, while 5 pt (1.76 mm) is raised to 2.
  card.pad = std::max(2.0f, std::min(0.12f * card.width, em));
  card.inner_width = std::max(1.0f, card.width - 2 * card.pad);
  card.text_area = context.page_height_mm - context.margin_top_mm - context.margin_bottom_mm;
  // Each segment has its own box, so the padding above and below is paid again on every page.
  card.segment_room = card.text_area - 2 * card.pad;
  card.picture_max = std::max(context.line_height(size), card.text_area - 2 * card.pad - em);
  const float pad = card.pad;
  const bool quote = variant == "quote";

  // Stands in when the context has no measurer. It is a named local because the builder keeps a
  // reference to it until the function ends.
  d::CharacterCountMeasurer estimate;
  const d::TextMeasurer& measurer = context.measurer ? *context.measurer : estimate;
  ItemBuilder add{context, measurer, card};

  if (variant == "story") add.rule(2.5f);
  const auto given = [](const std::optional<std::string>& text) { return text && !text->empty(); };
  // A timestamp alone does not make a header row; it falls through to the stacked lines.
  const bool row = (given(post.display_name) || given(post.handle)) && add.header_row(post, size);
  if (!row) {
    if (present(post.display_name)) add.text(*post.display_name, 0.9f * size, d::face_bold);
    if (present(post.handle)) add.text(*post.handle, 0.75f * size, d::face_regular);
    if (present(post.timestamp)) add.text(*post.timestamp, 0.75f * size, d::face_regular);
  }
  if (present(post.location)) add.text(*post.location, 0.75f * size, d::face_regular);
  add.gap(0.6f * pad);

  if (post.image_asset_id) {
    // Anything the guarded source cannot give, or refuses, is a picture left out.
    auto pixels = pictures.pixels(*post.image_asset_id);
    if (pixels && *pixels && (*pixels)->width > 0 && (*pixels)->height > 0) {
      card.picture = std::move(**pixels);
      SocialPostItem picture;
      picture.kind = SocialItemKind::picture;
      // The variant's ratio sets the height, not the picture's own proportions. With ratio 1,
      // inner 96 and picture_max 150, the cap of 87 mm wins over 96.
      picture.height = std::min(card.variant.picture_ratio * card.inner_width, 0.58f * card.picture_max);
      card.items.push_back(std::move(picture));
      add.gap(0.7f * pad);
    } else {
      const auto asset =
          std::find_if(book.assets.begin(), book.assets.end(),
                       [&](const model::ImageAsset& a) { return a.id == *post.image_asset_id; });
      // The post's own text goes before the asset's, and a blank one counts as missing. With
      // neither, the gap is left out too.
      std::optional<std::string> alt;
      if (present(post.alt_text))
        alt = post.alt_text;
      else if (asset != book.assets.end() && present(asset->alt_text))
        alt = asset->alt_text;
      if (alt) {
        add.text(*alt, 0.85f * size, d::face_italic);
        add.gap(0.7f * pad);
      }
    }
  }
  // In a quote this is the index of the rule added next, so the text itself begins one item later;
  // quote_rule tells the page fitting so.
  card.header_end = card.items.size();

  if (quote) {
    add.rule(0.7f * pad);
    card.quote_rule = true;
  }
  // A post without text still takes its one (empty) text line.
  add.lines(post.runs, quote ? 1.5f * size : size, d::face_regular);
  card.text_end = card.items.size();

  const std::string& language = book.metadata.language;
  if (const std::string counts = model::social_counts_line(post, language); !counts.empty()) {
    add.gap(0.6f * pad);
    add.rule(0.6f * pad);
    add.text(counts, 0.8f * size, d::face_bold);
  }
  if (present(post.engagement)) {
    add.gap(0.6f * pad);
    // The rule is drawn only for a post with no like count, comment count or comments; otherwise
    // the gap alone separates the engagement line.
    if (!post.like_count && !post.comment_count && post.comments.empty()) add.rule(0.6f * pad);
    add.text(*post.engagement, 0.75f * size, d::face_regular);
  }

  // Taken before the heading is added, so it equals the item count when the comments are left out.
  card.comments_start = card.items.size();
  if (post.show_comments.value_or(true) && !post.comments.empty()) {
    add.gap(0.7f * pad);
    add.rule(0.7f * pad);
    add.text(std::string(model::social_count_labels(language).comments_heading), 0.85f * size, d::face_bold);
    for (const auto& comment : post.comments) {
      SocialCommentRange range;
      // The first comment's range also takes in the heading block, so the heading is kept with it.
      // If comments start at item 10 and the heading takes one line, the first range has start 10
      // and gap 13.
      range.start = card.comments.empty() ? card.comments_start : card.items.size();
      range.gap = card.items.size();
      add.gap(0.6f * pad);
      if (const std::string byline = model::comment_author_label(comment); !byline.empty())
        add.text(byline, 0.8f * size, d::face_bold);
      if (present(comment.timestamp)) add.text(*comment.timestamp, 0.7f * size, d::face_regular);
      // Equals gap + 1 when the comment has neither byline nor timestamp; social_keep_groups tests
      // for exactly that.
      range.header_end = card.items.size();
      add.text(comment.text, 0.9f * size, d::face_regular);
      range.end = card.items.size();
      card.comments.push_back(range);
    }
    card.comments_shown = card.comments.size();
  }
  return card;
}

}  // namespace sorvel::print
