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
  each_section(book.sections, [&](const model::Section& section) {
    if (const auto* s = std::get_if<model::FrontMatterBlock>(&section))
      sections_[s->id] = {s->layout == std::optional<std::string>("blank") ? "blank" : s->role,
                          d::PageSectionKind::front_matter, false};
    if (const auto* s = std::get_if<model::BackMatterBlock>(&section))
      sections_[s->id] = {s->layout == std::optional<std::string>("blank") ? "blank" : s->role,
                          d::PageSectionKind::back_matter, false};
    if (const auto* s = std::get_if<model::Chapter>(&section))
      sections_[s->id] = {s->layout == std::optional<std::string>("blank") ? "blank" : "chapter",
                          d::PageSectionKind::body, true};
    if (const auto* s = std::get_if<model::Part>(&section)) sections_[s->id] = {"part", d::PageSectionKind::body, false};
    if (const auto* s = std::get_if<model::Volume>(&section))
      sections_[s->id] = {"volume", d::PageSectionKind::body, false};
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

d::ArtworkPage PageArtwork::page_of(const PdfWriterContext& context) {
  const PageRecord& record = context.pages.back();
  if (!record.section_id.empty()) section_ = record.section_id;
  d::ArtworkPage page;
  page.blank = record.blank;
  page.right_hand = context.page_count % 2 == 1;
  page.opening = record.opens_section;
  // A section opening on a left-hand page with spread art opens across the spread: the page
  // after it carries the other half.
  if (page.opening && !page.right_hand && !record.blank && section_has_spread_art(section_))
    spread_opening_ = context.page_count;
  if (!page.opening && spread_opening_ && context.page_count == *spread_opening_ + 1) page.opening = true;
  page.section_kind = record.role == PageRole::front  ? d::PageSectionKind::front_matter
                      : record.role == PageRole::back ? d::PageSectionKind::back_matter
                                                      : d::PageSectionKind::body;
  if (!section_.empty()) {
    page.section_id = section_;
    if (auto found = sections_.find(section_); found != sections_.end()) {
      page.role = found->second.role;
      page.section_kind = found->second.kind;
      if (found->second.chapter) page.chapter_id = section_;
    }
  }
  if (page.blank) page.role = "blank";
  return page;
}

bool PageArtwork::section_has_spread_art(const std::string& section_id) {
  d::ArtworkPage page;
  page.opening = true;
  page.section_id = section_id;
  if (auto found = sections_.find(section_id); found != sections_.end()) {
    page.role = found->second.role;
    page.section_kind = found->second.kind;
    if (found->second.chapter) page.chapter_id = section_id;
  }
  return renderer_.has_spread_art(page);
}

void PageArtwork::draw(PdfWriterContext& context) {
  if (context.pages.empty()) return;
  // The raster is flattened onto the page's colour, or the paper's white.
  auto paper = paper_;
  if (const auto& colour = context.page_color) {
    const auto byte = [](float v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v * 255.0f), 0L, 255L)); };
    paper = {byte(colour->red), byte(colour->green), byte(colour->blue)};
  }
  auto raster = renderer_.render(page_of(context), paper);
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
