/*
 * Turns a page count and the book's print settings into the rectangles of a flat cover sheet.
 * Paper and printer give the spine thickness, which goes into the shared cover geometry, and the
 * rectangles are then placed from left to right: back, spine, front. Last come the contents, where
 * spine artwork rules out both a spine colour and spine text.
 */
#include "src/domain/layout/cover/cover_wrap.hpp"

#include <algorithm>

#include "model/story/utf.hpp"
#include "src/domain/layout/spans/styled_span.hpp"

namespace sorvel::domain {

namespace {

// The spine thickness of one paper at each printer.
struct SpinePaperRate {
  const char* word;
  double kdp_inches_per_page;
  double ingramspark_pages_per_inch;  // 0: IngramSpark does not print this paper
};

// The row number is the paper code, so the order of rows must stay as the codes define it.
constexpr SpinePaperRate papers[] = {{"white", 0.002252, 444},
                                     {"cream", 0.0025, 426},
                                     {"groundwood", 0.00235, 0},
                                     {"premium_color", 0.002347, 350}};

// 81 becomes 82; 80 stays.
std::uint32_t even(std::uint32_t pages) { return pages + (pages & 1); }

// An id that names no asset in the book counts as no picture.
bool asset_exists(const model::Book& book, const std::optional<std::string>& id) {
  return id &&
         std::any_of(book.assets.begin(), book.assets.end(), [&](const auto& a) { return a.id == *id; });
}

}  // namespace

// A missing or unknown word gives code 0, white.
std::uint8_t paper_code_from_word(const std::optional<std::string>& paper) {
  if (paper) {
    for (std::uint8_t code = 0; code < 4; ++code) {
      if (*paper == papers[code].word) return code;
    }
  }
  return 0;
}

double cover_spine_width_in(std::uint32_t page_count, std::uint8_t paper_code, bool ingramspark) {
  // A code outside the table is read as white. 101 KDP pages on white count as 102, about 0.23
  // inches; 222 IngramSpark pages give 222 / 444 = 0.5.
  const SpinePaperRate& paper = papers[paper_code < 4 ? paper_code : 0];
  if (!ingramspark) return even(page_count) * paper.kdp_inches_per_page;
  if (paper.ingramspark_pages_per_inch == 0) return 0;
  return page_count / paper.ingramspark_pages_per_inch;
}

CoverWrapLayout cover_wrap_dimensions(const model::Book& book, std::uint32_t page_count) {
  const auto& print = book.export_settings.print;
  const auto& metadata = book.metadata;
  CoverWrapLayout layout;
  layout.page_count = page_count;
  layout.paper_code = paper_code_from_word(print.paper);
  layout.ingramspark = print_channel_from_word(print.channel) == PrintChannel::ingramspark;
  layout.hardback = is_hardback_binding(print.binding);

  double spine = cover_spine_width_in(page_count, layout.paper_code, layout.ingramspark);
  layout.geometry =
      cover_geometry(print.page_settings.trim_width_in, print.page_settings.trim_height_in, spine,
                     layout.ingramspark ? PrintChannel::ingramspark : PrintChannel::kdp, layout.hardback);
  const CoverGeometry& g = layout.geometry;

  const double K = g.outer_allowance_in, PW = g.panel_width_in, PH = g.panel_height_in, S = g.spine_span_in,
               H = g.height_in;
  const double f = layout.hardback && g.case_wrap ? g.case_wrap->hinge_gap_in : 0;
  // The flat part of the spine between the hinge gaps, never negative: a span of 0.9 with gaps of
  // 0.25 leaves 0.4.
  const double D = std::max(0.0, S - 2 * f);
  // The spine's left edge. Everything on the front starts at L + S.
  const double L = K + PW;
  layout.back_side = {0, 0, L, H};
  layout.spine = {L, 0, S, H};
  layout.front_side = {L + S, 0, L, H};
  layout.back_panel = {K, K, PW, PH};
  layout.front_panel = {L + S, K, PW, PH};
  layout.spine_text_box = {L + f, K, D, PH};
  // Measured leftwards from the spine, which puts the box on the back panel.
  layout.barcode_box = {L - g.barcode.inset_from_spine_in - g.barcode.width_in,
                        K + g.barcode.inset_from_foot_in, g.barcode.width_in, g.barcode.height_in};

  if (asset_exists(book, metadata.cover_image_asset_id))
    layout.front_cover_asset_id = metadata.cover_image_asset_id;
  if (asset_exists(book, metadata.back_cover_image_asset_id)) {
    layout.back_cover_asset_id = metadata.back_cover_image_asset_id;
  }
  if (asset_exists(book, metadata.spine_image_asset_id)) {
    layout.spine_fill = SpineFill::artwork;
    layout.spine_artwork_asset_id = metadata.spine_image_asset_id;
    // Returns before the text step, so artwork never has a title set over it.
    return layout;
  }
  if (metadata.spine_color && parse_hex_color(*metadata.spine_color)) {
    layout.spine_fill = SpineFill::colour;
    layout.spine_colour = metadata.spine_color;
  }
  // KDP goes by the rounded count, so 79 pages pass as 80.
  bool pages_allow = layout.ingramspark ? D >= 0.25 : even(page_count) >= 80;
  if (PH - 0.7 > 0 && pages_allow && D - 0.125 >= 0.10208332785784095) {
    std::string title(model::utf::trim(metadata.title)), author(model::utf::trim(metadata.author_name));
    // One of the two may be empty; the pair is left unset only when both are.
    if (!title.empty() || !author.empty()) layout.spine_text = std::make_pair(title, author);
  }
  return layout;
}

}  // namespace sorvel::domain
