#include "src/export/print/artwork/page_artwork.hpp"

#include <algorithm>
#include <cmath>

namespace sorvel::print {

namespace d = sorvel::domain;

PageArtwork::PageArtwork(const model::Book& book, ArtworkRenderer renderer, std::array<std::uint8_t, 3> paper)
    : designs_(book, *book.export_settings.print.artwork_layers), renderer_(std::move(renderer)), paper_(paper) {}

std::optional<PageArtwork> PageArtwork::for_book(const model::Book& book, const PdfWriterContext& context,
                                                 PictureSource& pictures, ArtworkCache& cache) {
  const auto& layers = book.export_settings.print.artwork_layers;
  if (!layers || layers->empty()) return std::nullopt;
  ArtworkPageGeometry page;
  page.width = context.page_width_mm;
  page.height = context.page_height_mm;
  page.bleed = context.bleed_mm;
  page.inside = context.margin_inner_mm;
  page.outside = context.margin_outer_mm;
  page.top = context.margin_top_mm;
  page.bottom = context.margin_bottom_mm;
  // White paper; a page with a colour of its own gives its colour instead.
  return PageArtwork(book, ArtworkRenderer(*layers, pictures, page, cache), {255, 255, 255});
}

d::ArtworkPageRole PageArtwork::page_of(const PdfWriterContext& context) {
  const PageRecord& record = context.pages.back();
  // A page left empty before a section opens is that section's first page to the scopes.
  const bool left_empty = !record.left_empty_for_section.empty();
  if (left_empty) section_ = record.left_empty_for_section;
  else if (!record.section_id.empty()) section_ = record.section_id;
  else if (!record.section_in_force.empty()) section_ = record.section_in_force;
  const bool right_hand = context.page_count % 2 == 1;
  bool opening = record.opens_section || left_empty;
  // A section opening on a left-hand page with spread art opens across the spread: the page
  // after it carries the other half.
  if (opening && !right_hand && !record.blank && section_has_spread_art(section_)) {
    spread_opening_ = context.page_count;
    spread_section_ = section_;
  }
  if (!opening && completes_opening_spread(context)) opening = true;
  return designs_.page_role(section_, opening, record.blank, right_hand, record.role);
}

bool PageArtwork::completes_opening_spread(const PdfWriterContext& context) const {
  // A page on which another section opens takes nothing of the spread before it.
  return spread_opening_ && context.page_count == *spread_opening_ + 1 && section_ == spread_section_;
}

std::shared_ptr<const ArtworkRaster> PageArtwork::render_section_artwork(const std::string& section_id,
                                                                         bool current_page, bool force_blank,
                                                                         bool right_page, SpreadSide spread_mode,
                                                                         std::array<std::uint8_t, 3> paper,
                                                                         PageRole division) {
  return renderer_.render_artwork_raster(designs_.page_role(section_id, current_page, force_blank, right_page, division),
                                         spread_mode, paper);
}

std::shared_ptr<const PageArtPair> PageArtwork::section_page_art(
    const std::string& section_id, bool current_page, bool blank_page, bool spread,
    std::array<std::uint8_t, 3> paper, PageRole division, std::optional<bool> only_odd) {
  // A section without designs reads as one whose two designs are absent: no art either way.
  const auto designs =
      page_designs_or_empty(section_page_designs(designs_, section_id, {blank_page, current_page, division}));
  const auto& design = blank_page ? designs->blank : designs->other;
  if (!design) return nullptr;
  auto pair = std::make_shared<PageArtPair>();
  // A facing spread opens on a left-hand page: the right-hand side has none of it.
  if (!spread && only_odd != std::optional<bool>(false))
    pair->odd = prepare(design, true, SpreadSide::single, paper);
  if (only_odd != std::optional<bool>(true))
    pair->even = prepare(design, false, spread ? SpreadSide::left : SpreadSide::single, paper);
  if (!pair->odd && !pair->even) return nullptr;
  return pair;
}

bool PageArtwork::section_has_spread_art(const std::string& section_id) {
  return renderer_.has_spread_art(designs_.page_role(section_id, true, false, false, PageRole::body));
}

std::optional<PreparedArtwork> PageArtwork::prepare(const std::optional<d::ArtworkPageRole>& design,
                                                    bool odd_page, SpreadSide spread,
                                                    std::array<std::uint8_t, 3> paper) {
  if (!design) return std::nullopt;
  d::ArtworkPageRole page = *design;
  page.right_page = odd_page;
  return prepare_artwork(renderer_.render_artwork_raster(page, spread, paper));
}

void PageArtwork::choose_page_art(PdfWriterContext& context) {
  if (context.pages.empty()) return;
  // The raster is flattened onto the page's colour, or the paper's white.
  auto paper = paper_;
  if (const auto& colour = context.page_color) {
    const auto byte = [](float v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v * 255.0f), 0L, 255L)); };
    paper = {byte(colour->red), byte(colour->green), byte(colour->blue)};
  }
  const PageRecord& record = context.pages.back();
  const d::ArtworkPageRole page = page_of(context);
  // The section's pages, both sides, prepared once for as long as they stay the same.
  const PairKey key{section_, record.role, paper};
  if (pair_key_ != key) {
    pair_key_ = key;
    // The pages after the opening are single pages: art across a facing spread is not on them.
    context.page_art = page_design_layer_for(*this, section_, true, false, false, paper, record.role);
  }
  // A page the section opens on (or whose spread it completes) and a page left blank take
  // their own art, even when that is none.
  if (page.current_page || record.blank) {
    auto own = std::make_shared<PageArtPair>();
    const bool odd = context.page_count % 2 == 1;
    auto& side = odd ? own->odd : own->even;
    // Only the opening spread shows art across a facing spread: its left half on the opening
    // page, its right half on the page after.
    if (!record.blank && page.current_page && completes_opening_spread(context)) {
      side = prepare_artwork(
          render_section_artwork(section_, true, false, true, SpreadSide::right, paper, record.role));
    } else {
      const bool spread = !record.blank && page.current_page && !odd && section_has_spread_art(section_);
      if (const auto drawn = page_design_layer_for(*this, section_, !page.current_page, record.blank, spread,
                                                   paper, record.role, odd))
        side = odd ? drawn->odd : drawn->even;
    }
    context.next_page_art = std::move(own);
  }
}

std::shared_ptr<const PageArtPair> page_design_layer_for(PageArtwork& design, const std::string& section,
                                                         bool following_page, bool blank_page, bool spread,
                                                         std::array<std::uint8_t, 3> colour,
                                                         PageRole division, std::optional<bool> only_odd) {
  return design.section_page_art(section, !following_page, blank_page, spread, colour, division, only_odd);
}

}  // namespace sorvel::print
