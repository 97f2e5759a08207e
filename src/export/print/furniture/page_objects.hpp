// The author's own objects on print pages (pictures, text frames, and adjustments of the items
// the composer draws by itself), gathered into per-page registries before composition, and the
// marked-content layers that move, scale or send behind the text a named item of a page.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "json/result.hpp"
#include "model/book/book.hpp"
#include "src/domain/layout/drawing/page_decoration.hpp"
#include "src/export/print/context/writer_context.hpp"
#include "src/export/print/pictures/picture_source.hpp"

namespace sorvel::print {

struct PageFacts;

// Where a named item goes on its page: x and y are fractions of the page from its top-left
// corner, the scales shrink or stretch the item drawn for the whole page into that place.
struct SourceTransform {
  float x = 0, y = 0, scale_x = 1, scale_y = 1;
};

// The operations a layer sent to the back drew on one page.
struct LayerRange {
  std::uint32_t page = 0;
  std::size_t start = 0, end = 0;
  bool back = false;
};

struct PrintPageObjects {
  // By physical page number.
  std::map<std::uint32_t, std::map<std::string, SourceTransform>> page_object_transforms;
  std::map<std::uint32_t, std::map<std::string, bool>> page_object_layers;  // true: sent behind the text
  // Pictures by page and whether they go behind the text, in book order.
  std::map<std::pair<std::uint32_t, bool>, std::vector<domain::PlacedPicture>> page_object_images;
  // Text frames set at their place on the page, in book order.
  std::map<std::uint32_t, std::vector<domain::PageTextFrame>> page_text_frames;
  std::map<std::string, domain::PageTextFrame> inline_text_frames;  // set in the reading flow
  // A page's items as its two drawing passes hold them (the behind pass runs once), made from
  // the registries when the page is first drawn.
  std::map<std::uint32_t, domain::PageDecoration> drawn_pages;
  std::map<std::string, std::size_t> layer_start_positions;
  std::vector<LayerRange> layer_ranges;
  domain::FrameOverflows overflows;
};

// An object anchored to a passage names "passage/" and the id of the block it goes with.
inline constexpr std::string_view passage_anchor_prefix = "passage/";

// The block ids the book's page objects are anchored to as passages.
std::set<std::string> passage_anchor_targets(const model::Book& book);

// The book's print page objects by page; an anchored object follows its chapter (by the page
// facts) or passage (by `passages`, "passage/<id>" to its pages) when both are known from an
// earlier pass. An error names the page of the first invalid object or of a picture that cannot
// be read.
Result<PrintPageObjects> collect_print_page_objects(
    const model::Book& book, PictureSource& pictures, const PageFacts* known,
    const std::map<std::string, std::pair<std::uint32_t, std::uint32_t>>* passages);

// Open and close the named layer on the current page (nothing without registry entries or
// tagging).
void begin_marked_content(PdfWriterContext& context, std::string_view name);
void end_marked_content(PdfWriterContext& context, std::string_view name);

// Draws a placed block's text in its box (x and y already set where it stands), clipped to it.
void draw_styled_block_page(PdfWriterContext& context, const domain::PageTextFrame& block);

// The page's pictures and text frames of one pass: behind the text as the page opens, in front
// of it as the page is finished.
void draw_page_decoration_layer(PdfWriterContext& context, bool behind);

// Moves the operations of the current page's layered items: those of "back" layers behind
// everything else on it, those of any other layer in front of it, each in the order drawn.
void restack_layers(PdfWriterContext& context);

}  // namespace sorvel::print
