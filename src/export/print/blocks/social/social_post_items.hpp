// A social post printed as a card that imitates the post on its platform: the card's size and
// colours by variant, and its content as a vertical list of items (header row, text lines,
// the picture, gaps and rules) with the positions the page fitting needs. Millimetres on the
// page, type sizes in points.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/book/book.hpp"
#include "pdfwriter/pdf_images.hpp"
#include "src/domain/layout/spans/styled_span.hpp"
#include "src/export/print/context/writer_context.hpp"
#include "src/export/print/pictures/picture_source.hpp"

namespace sorvel::print {

using Rgb8 = std::array<std::uint8_t, 3>;

struct SocialVariant {
  std::string_view name;  // the row's own name: "post", "story", "quote" or "postcard"
  float width_cap_mm = 0;
  Rgb8 fill{}, text{}, accent{};
  float picture_ratio = 1;  // height / width
  bool outlined = false;    // only a "post" card shows its border
  bool accent_avatar = false;
};

// The row of the variant name (exact); an absent or unknown name takes the "post" colours, and
// only a card of the variant "post" itself (or of no variant) keeps the outline.
SocialVariant social_variant(const std::optional<std::string>& variant);
pdfwriter::RgbColor pdf_colour(const Rgb8& colour);

enum class SocialItemKind : std::uint8_t { header_row, text_line, picture, gap, rule };

struct SocialPostItem {
  SocialItemKind kind = SocialItemKind::gap;
  float height = 0;
  // Header row.
  std::string display_name, handle;
  std::vector<std::string> right_lines;
  // Text line.
  domain::SpanLine spans;
  float size_pt = 0;
};

struct SocialCommentRange {
  std::size_t start = 0;       // its gap (the first comment: the comments' gap, rule and heading)
  std::size_t gap = 0;         // its own gap
  std::size_t header_end = 0;  // after its byline and timestamp
  std::size_t end = 0;
};

struct SocialPostItems {
  SocialVariant variant;
  float width = 0, pad = 0, inner_width = 0;
  float text_area = 0;     // R: the page's text height
  float segment_room = 0;  // w: the largest segment content
  float picture_max = 0;   // Hmax
  std::vector<SocialPostItem> items;
  std::optional<pdfwriter::RgbaImage> picture;  // decoded, for the one picture item
  std::size_t header_end = 0;                   // where the post text part begins
  bool quote_rule = false;                      // a "quote" rule stands between header and text
  std::size_t text_end = 0;
  std::size_t comments_start = 0;  // the item count when no comments are shown
  std::size_t comments_shown = 0;
  std::vector<SocialCommentRange> comments;
};

// Builds the card's items; draws nothing and never fails (a picture that cannot be read gives
// way to its alternative text, or to nothing).
SocialPostItems build_social_post_items(const PdfWriterContext& context, const model::SocialPostBlock& post,
                                        const model::Book& book, PictureSource& pictures, float size_pt);

}  // namespace sorvel::print
