#include "src/export/print/artwork/page_artwork.hpp"

#include <algorithm>
#include <cmath>

#include "src/export/print/checks/check_recording.hpp"

namespace sorvel::print {

namespace d = sorvel::domain;
namespace pw = sorvel::pdfwriter;

namespace {

template <typename Visit>
void each_section(const std::vector<model::Section>& sections, const Visit& visit) {
  for (const auto& section : sections) {
    visit(section);
    if (const auto* volume = std::get_if<model::Volume>(&section)) each_section(volume->sections, visit);
  }
}

}  // namespace

PageArtwork::PageArtwork(const model::Book& book, ArtworkRenderer renderer, std::array<std::uint8_t, 3> paper)
    : renderer_(std::move(renderer)), paper_(paper) {
  const auto blank = [](const std::optional<std::string>& layout) { return layout == std::optional<std::string>("blank"); };
  each_section(book.sections, [&](const model::Section& section) {
    if (const auto* s = std::get_if<model::FrontMatterBlock>(&section))
      sections_[s->id] = {blank(s->layout) ? "blank" : s->role, PageRole::front, false, blank(s->layout)};
    if (const auto* s = std::get_if<model::BackMatterBlock>(&section))
      sections_[s->id] = {blank(s->layout) ? "blank" : s->role, PageRole::back, false, blank(s->layout)};
    if (const auto* s = std::get_if<model::Chapter>(&section))
      sections_[s->id] = {blank(s->layout) ? "blank" : "chapter", PageRole::body, true, blank(s->layout)};
    if (const auto* s = std::get_if<model::Part>(&section)) sections_[s->id] = {"part", PageRole::body, false};
    if (const auto* s = std::get_if<model::Volume>(&section))
      sections_[s->id] = {"volume", PageRole::body, false};
  });
}

std::optional<PageArtwork> PageArtwork::for_book(const model::Book& book, const PdfWriterContext& context,
                                                 PictureSource& pictures) {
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
  return PageArtwork(book, ArtworkRenderer(*layers, pictures, page), {255, 255, 255});
}

d::ArtworkPageRole PageArtwork::section_role(const std::string& section_id, bool current_page, bool force_blank,
                                             bool right_page, PageRole division) const {
  d::ArtworkPageRole page;
  page.blank_page = force_blank;
  page.right_page = right_page;
  page.current_page = current_page;
  if (!section_id.empty()) {
    page.section_id = section_id;
    if (auto found = sections_.find(section_id); found != sections_.end()) {
      page.role = found->second.role;
      division = found->second.division;
      if (found->second.chapter) page.chapter_id = section_id;
      // The pages of a section laid out blank are blank pages to the layers' scopes too.
      if (found->second.blank_layout) page.blank_page = true;
    }
  }
  page.in_front_matter = division == PageRole::front;
  page.in_back_matter = division == PageRole::back;
  page.in_body = division == PageRole::body;
  if (page.blank_page) page.role = "blank";
  return page;
}

d::ArtworkPageRole PageArtwork::page_of(const PdfWriterContext& context) {
  const PageRecord& record = context.pages.back();
  if (!record.section_id.empty()) section_ = record.section_id;
  const bool right_hand = context.page_count % 2 == 1;
  bool opening = record.opens_section;
  // A section opening on a left-hand page with spread art opens across the spread: the page
  // after it carries the other half.
  if (opening && !right_hand && !record.blank && section_has_spread_art(section_))
    spread_opening_ = context.page_count;
  if (!opening && spread_opening_ && context.page_count == *spread_opening_ + 1) opening = true;
  return section_role(section_, opening, record.blank, right_hand, record.role);
}

std::shared_ptr<const ArtworkRaster> PageArtwork::render_section_artwork(const std::string& section_id,
                                                                         bool current_page, bool force_blank,
                                                                         bool right_page, SpreadSide spread_mode,
                                                                         std::array<std::uint8_t, 3> paper,
                                                                         PageRole division) {
  return renderer_.render_artwork_raster(section_role(section_id, current_page, force_blank, right_page, division),
                                         spread_mode, paper);
}

bool PageArtwork::section_has_spread_art(const std::string& section_id) {
  return renderer_.has_spread_art(section_role(section_id, true, false, false, PageRole::body));
}

void PageArtwork::draw(PdfWriterContext& context) {
  if (context.pages.empty()) return;
  // The raster is flattened onto the page's colour, or the paper's white.
  auto paper = paper_;
  if (const auto& colour = context.page_color) {
    const auto byte = [](float v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v * 255.0f), 0L, 255L)); };
    paper = {byte(colour->red), byte(colour->green), byte(colour->blue)};
  }
  const d::ArtworkPageRole page = page_of(context);
  // Facing-spread art shows on every page its scope takes, the half on the page's side.
  auto raster = render_section_artwork(section_, page.current_page, page.blank_page, page.right_page,
                                       page.right_page ? SpreadSide::right : SpreadSide::left, paper,
                                       context.pages.back().role);
  if (!raster || raster->pixels.width == 0 || raster->pixels.height == 0 || !(raster->dpi > 0)) return;
  pw::ImagePlacement placement;
  placement.x_pt = raster->place.x * pt_per_mm;
  placement.y_pt = raster->place.y * pt_per_mm;
  placement.dpi = raster->dpi;
  placement.scale_x = raster->place.width / (raster->pixels.width / raster->dpi * 25.4);
  placement.scale_y = raster->place.height / (raster->pixels.height / raster->dpi * 25.4);
  // Only a picture with a size of its own, placed at a size, is drawn.
  if (!(placement.scale_x > 0) || !(placement.scale_y > 0) || !std::isfinite(placement.scale_x) ||
      !std::isfinite(placement.scale_y))
    return;
  auto image = pw::image_xobject_from_image(raster->pixels);
  if (!image) return;
  const std::size_t before = context.current_layer().operation_count();
  if (!pw::add_image_to_layer(*context.document, context.layer, *image, placement)) return;
  move_operations_to_back(context, before);
  // Artwork that reaches the page's edge is printed into the bleed.
  const auto& r = raster->place;
  const bool to_edge = r.x <= 0 || r.y <= 0 || r.x + r.width >= context.page_width_mm ||
                       r.y + r.height >= context.page_height_mm;
  if (to_edge) record_page_in_bleed(context);
}

void move_operations_to_back(PdfWriterContext& context, std::size_t from) {
  auto& operations = context.current_layer().operations;
  if (from >= operations.size()) return;
  std::rotate(operations.begin(), operations.begin() + static_cast<std::ptrdiff_t>(from), operations.end());
}

}  // namespace sorvel::print
