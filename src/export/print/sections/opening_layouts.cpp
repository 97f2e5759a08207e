/*
 * Names the layout a section opens in and turns that name into a height on the page. The name is a
 * plain string that the other functions compare, so a layout they do not know is treated as not
 * placed. For content whose height is known only once it is set, mark_drawn notes the state of the
 * page and lower_drawn_to later shifts what was added since, along with the logged baselines and
 * the cursor.
 */
#include "src/export/print/sections/opening_layouts.hpp"

#include <algorithm>
#include <cmath>

namespace sorvel::print {

namespace pw = sorvel::pdfwriter;

namespace {

// all_of is true for an empty list, so the emptiness test keeps a section without blocks from
// counting as a map plate.
bool only_maps(const std::vector<model::ContentNode>& nodes) {
  return !nodes.empty() && std::all_of(nodes.begin(), nodes.end(), [](const model::ContentNode& node) {
    return std::holds_alternative<model::MapNode>(node);
  });
}

bool named(const std::optional<std::string>& layout) { return layout && !layout->empty(); }

}  // namespace

// The map test comes first and so overrules even a layout the section names. The role matters only
// when the layout is absent or empty.
std::string section_layout_name(const model::FrontMatterBlock& front) {
  if (only_maps(front.nodes)) return "map_plate";
  if (named(front.layout)) return *front.layout;
  for (const char* role : {"epigraph", "dedication", "title_page", "half_title"})
    if (front.role == role) return "centered";
  return "default";
}

std::string section_layout_name(const model::Chapter& chapter) {
  if (only_maps(chapter.nodes)) return "map_plate";
  return named(chapter.layout) ? *chapter.layout : "default";
}

std::string section_layout_name(const model::BackMatterBlock& back) {
  if (only_maps(back.nodes)) return "map_plate";
  return named(back.layout) ? *back.layout : "default";
}

std::string section_layout_name(const model::Section& section) {
  if (const auto* front = std::get_if<model::FrontMatterBlock>(&section)) return section_layout_name(*front);
  if (const auto* chapter = std::get_if<model::Chapter>(&section)) return section_layout_name(*chapter);
  if (const auto* back = std::get_if<model::BackMatterBlock>(&section)) return section_layout_name(*back);
  return "default";
}

VerticalPlacement layout_vertical_placement(std::string_view layout) {
  if (layout == "upper" || layout == "book_title_upper") return {true, 1.0f / 3.0f};
  if (layout == "centered" || layout == "book_title") return {true, 0.5f};
  if (layout == "page_foot") return {true, 1.0f};
  return {};
}

std::optional<float> opening_vertical_fraction(std::string_view layout) {
  const VerticalPlacement placement = layout_vertical_placement(layout);
  if (!placement.placed) return std::nullopt;
  return placement.fraction;
}

bool holds_back_last_block(std::string_view layout) { return layout == "book_title" || layout == "book_title_upper"; }

bool is_display_layout(std::string_view layout) {
  return layout == "upper" || layout == "centered" || layout == "book_title" || layout == "book_title_upper";
}

DrawnMark mark_drawn(PdfWriterContext& context) {
  return {context.page_count, context.current_layer().operation_count(), context.line_log.size(),
          context.cursor_y_mm};
}

void lower_drawn_to(PdfWriterContext& context, const DrawnMark& mark, float fraction) {
  // After a page break the marked operations belong to an earlier page, and the current layer
  // cannot move them.
  if (context.page_count != mark.page) return;
  const float top = context.page_height_mm - context.margin_top_mm;
  const float limit = context.margin_bottom_mm + context.note_reserve_mm;
  // Page heights grow upwards, so the cursor falls as content is set and the difference is
  // positive.
  const float height = mark.cursor_mm - context.cursor_y_mm;
  // std::clamp would let a NaN through, so a fraction that is not finite becomes one half.
  const float share = std::isfinite(fraction) ? std::clamp(fraction, 0.0f, 1.0f) : 0.5f;
  // With top 190, limit 20 and height 50 there are 120 mm free; a share of one third puts the
  // content's top at 150, and it may never stand lower than 70.
  const float wanted = std::max(limit + height, top - std::max(0.0f, (top - limit - height) * share));
  // The minimum keeps the shift from turning negative, so content that already starts lower is not
  // pulled up.
  const float shift = mark.cursor_mm - std::min(wanted, mark.cursor_mm);
  if (!(shift > 0)) return;
  auto& layer = context.current_layer();
  auto& operations = layer.operations;
  if (mark.operations > operations.size()) return;
  // q and Q bracket the moved operations, so the translation ends with them and later drawing on
  // the page is not shifted.
  pw::layer_add_operation(layer, "q", {});
  pw::layer_add_operation(layer, "cm",
                          {pw::PdfObject(1.0), pw::PdfObject(0.0), pw::PdfObject(0.0), pw::PdfObject(1.0),
                           pw::PdfObject(0.0), pw::PdfObject(-shift * pt_per_mm)});
  // Both new operations were appended at the end; the rotation brings them in front of the marked
  // ones and keeps all others in order. With one operation X before the mark, X A B q cm becomes X
  // q cm A B.
  std::rotate(operations.begin() + static_cast<std::ptrdiff_t>(mark.operations), operations.end() - 2,
              operations.end());
  pw::layer_add_operation(layer, "Q", {});
  // The log has to follow the moved text, or its baselines would still give the old heights.
  for (std::size_t i = mark.logged_lines; i < context.line_log.size(); ++i)
    if (context.line_log[i].page == mark.page) context.line_log[i].baseline_mm -= shift;
  context.cursor_y_mm -= shift;
}

}  // namespace sorvel::print
