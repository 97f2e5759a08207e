/*
 * Sorts the book's placed page objects into tables by page, then applies them while pages are
 * drawn. `collect_print_page_objects` checks the objects and fills the tables, which the drawing
 * functions look up by the context's page count. `begin_marked_content` and `end_marked_content`
 * bracket a named layer, apply its transform and note which operations it covers. `restack_layers`
 * moves those operations beneath or above the rest, so it has to run after the page's layers are
 * closed. The noted ranges are indexes into the layer's operations and hold only while the
 * operations before them stay put.
 */
#include "src/export/print/furniture/page_objects.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

#include "src/domain/layout/drawing/plan_drawing.hpp"
#include "src/export/print/driver/composition.hpp"

namespace sorvel::print {

namespace d = sorvel::domain;
namespace pw = sorvel::pdfwriter;

namespace {

bool finite(float v) { return std::isfinite(v); }

// A layer's place on the page goes out in points at the full factor (the page-size and rule
// operations round it to 2.834646).
constexpr double kLayerPointsPerMm = 2.8346457;

// Fills in the first "{}" only; a text without one comes back unchanged.
std::string on_page(std::string_view text, std::uint32_t page) {
  std::string out(text);
  const auto at = out.find("{}");
  if (at != std::string::npos) out.replace(at, 2, std::to_string(page));
  return out;
}

// The page of an object: its own, or for an anchored object the first page of its range plus
// the anchor's page, capped at the range's last page.
template <typename Object>
std::uint32_t object_page(const Object& object, const PageFacts* known, const AnchorPageMap* passages) {
  // Until an earlier composition has supplied both maps, an anchored object stays on the page
  // stored with it, as does one whose target is in neither map.
  if (!known || !passages || !object.anchor) return object.page;
  const auto& target = object.anchor->target;
  // The whole target, prefix included, is the key in either map.
  const auto& ranges = target.rfind(passage_anchor_prefix, 0) == 0 ? *passages : known->chapter_ranges;
  const auto found = ranges.find(target);
  if (found == ranges.end()) return object.page;
  const auto [first, last] = found->second;
  // Added in 64 bits so that a huge offset cannot wrap round to a low page. With a range of 10 to
  // 14, offset 2 gives page 12, while offset 9 gives 19 and is capped at 14.
  const std::uint64_t page = static_cast<std::uint64_t>(first) + object.anchor->offset;
  const auto saturated =
      static_cast<std::uint32_t>(std::min<std::uint64_t>(page, std::numeric_limits<std::uint32_t>::max()));
  return std::min(saturated, last);
}

}  // namespace

// Gives the bare passage ids, without the prefix that `object_page` keeps in its keys; several
// objects on one passage give a single entry.
std::set<std::string> passage_anchor_targets(const model::Book& book) {
  std::set<std::string> targets;
  for (const auto& object : book.export_settings.print.page_objects) {
    std::visit(
        [&](const auto& placed) {
          if (!placed.anchor) return;
          const std::string& target = placed.anchor->target;
          // The size test drops a target that is the prefix alone, which would otherwise add an
          // empty id.
          if (target.size() > passage_anchor_prefix.size() && target.rfind(passage_anchor_prefix, 0) == 0)
            targets.insert(target.substr(passage_anchor_prefix.size()));
        },
        static_cast<const model::PrintPageObject::variant&>(object));
  }
  return targets;
}

// Stops at the first object that fails its check and returns only the error, with no partial
// tables. Anchors are turned into pages here, so the tables have to be collected again when the
// known page ranges change. Within one page, pictures and frames keep the book's order.
Result<PrintPageObjects> collect_print_page_objects(const model::Book& book, PictureSource& pictures,
                                                    const PageFacts* known, const AnchorPageMap* passages) {
  PrintPageObjects out;
  std::map<std::string, pw::PdfImage> loaded;  // each picture decoded once
  for (const auto& object : book.export_settings.print.page_objects) {
    if (const auto* image = std::get_if<model::PrintPageObject::Image>(&object)) {
      const std::uint32_t page = object_page(*image, known, passages);
      // Width and height must be above zero, but x and y need only be finite, so a picture may
      // begin outside the page.
      if (!finite(image->x) || !finite(image->y) || !finite(image->width) || !(image->width > 0) ||
          !finite(image->height) || !(image->height > 0))
        return make_error(on_page("Check the image size on page {}.", page));
      auto found = loaded.find(image->asset_id);
      if (found == loaded.end()) {
        // A picture the source cannot give, or refuses (a name outside the assets folder, too
        // many pixels), is one that cannot be read for this page.
        auto picture = pictures.picture(image->asset_id);
        if (!picture || !picture.value())
          return make_error(on_page(
              "The placed image on page {} could not be read. Restore or replace its project image.", page));
        found = loaded.emplace(image->asset_id, std::move(picture.value()->image)).first;
      }
      // Filed by page and by side, so that the pictures behind the text and those in front can be
      // looked up apart.
      out.page_object_images[{page, image->behind}].push_back(
          {found->second, image->x, image->y, image->width, image->height, image->behind});
    } else if (const auto* source = std::get_if<model::PrintPageObject::Source>(&object)) {
      const std::uint32_t page = object_page(*source, known, passages);
      if (!finite(source->x) || !finite(source->y) || !finite(source->scale_x) || !(source->scale_x > 0) ||
          !finite(source->scale_y) || !(source->scale_y > 0))
        return make_error(on_page("Check the size and position of the item on page {}.", page));
      // An entry is made even when the layer is not "back", because its presence is what makes
      // `begin_marked_content` track the element. The value false later sends the element above
      // the page. An id repeated on one page takes the later object's values.
      out.page_object_layers[page][source->id] = source->layer == std::optional<std::string>("back");
      out.page_object_transforms[page][source->id] = {source->x, source->y, source->scale_x, source->scale_y};
    } else if (const auto* text = std::get_if<model::PrintPageObject::Text>(&object)) {
      // Padding may be zero, unlike the text size, width and height.
      if (!finite(text->x) || !finite(text->y) || !finite(text->width) || !finite(text->height) ||
          !finite(text->size_pt) || !finite(text->padding_pt) || text->padding_pt < 0 ||
          !(text->size_pt > 0) || !(text->width > 0) || !(text->height > 0))
        return make_error(on_page("Check the text frame on page {}.", text->page));
      d::PageTextFrame frame;
      frame.id = text->id;
      frame.runs = text->runs;
      frame.layer = text->wrap;
      frame.x = text->x;
      frame.y = text->y;
      frame.width = text->width;
      frame.height = text->height;
      frame.size = text->size_pt;
      frame.padding = text->padding_pt;
      // An inline frame is filed by its id alone and its anchor is not resolved here; a repeated
      // id replaces the earlier frame. Frames with another wrap go to their page's list.
      if (text->wrap == "inline") {
        out.inline_text_frames[text->id] = std::move(frame);
      } else {
        out.page_text_frames[object_page(*text, known, passages)].push_back(std::move(frame));
      }
    }
  }
  return out;
}

// Notes where the element starts before writing any operator, so that its marks and its transform
// travel with it if the layer is restacked. `end_marked_content` must follow with the same name
// while the page count is unchanged, since both look the element up by page and name.
void begin_marked_content(PdfWriterContext& context, std::string_view name) {
  if (!context.page_objects) return;
  auto& objects = *context.page_objects;
  const std::uint32_t page = context.page_count;
  const std::string key(name);
  auto& layer = context.current_layer();
  if (auto found = objects.page_object_layers.find(page); found != objects.page_object_layers.end() && found->second.count(key))
    objects.layer_start_positions[key] = layer.operation_count();
  if (context.editable_regions)
    pw::layer_add_operation(layer, "BMC", {pw::PdfObject(pw::PdfName{"SorvelEdit-" + key})});
  if (auto found = objects.page_object_transforms.find(page); found != objects.page_object_transforms.end()) {
    if (auto t = found->second.find(key); t != found->second.end()) {
      // The stored y runs down from the top of the page, while PDF measures up from the bottom. On
      // a page 297 mm high, y 0.25 with scale 0.5 leaves 0.25 of the height below, so ty is about
      // 210.47 points. With x and y zero and both scales 1, the matrix changes nothing.
      const double tx = t->second.x * context.page_width_mm * kLayerPointsPerMm;
      const double ty = (1.0 - t->second.y - t->second.scale_y) * context.page_height_mm * kLayerPointsPerMm;
      pw::layer_add_operation(layer, "q", {});
      pw::layer_add_operation(
          layer, "cm",
          {pw::PdfObject(static_cast<double>(t->second.scale_x)), pw::PdfObject(0.0), pw::PdfObject(0.0),
           pw::PdfObject(static_cast<double>(t->second.scale_y)), pw::PdfObject(tx), pw::PdfObject(ty)});
    }
  }
}

// Closes in the reverse order of opening, the graphics state first and the marked content after
// it, so that the operators stay properly nested.
void end_marked_content(PdfWriterContext& context, std::string_view name) {
  if (!context.page_objects) return;
  auto& objects = *context.page_objects;
  const std::uint32_t page = context.page_count;
  const std::string key(name);
  auto& layer = context.current_layer();
  if (auto found = objects.page_object_transforms.find(page);
      found != objects.page_object_transforms.end() && found->second.count(key))
    pw::layer_add_operation(layer, "Q", {});
  if (context.editable_regions) pw::layer_add_operation(layer, "EMC", {});
  if (auto found = objects.page_object_layers.find(page); found != objects.page_object_layers.end()) {
    if (auto back = found->second.find(key); back != found->second.end()) {
      if (auto start = objects.layer_start_positions.find(key);
          start != objects.layer_start_positions.end()) {
        // The end is exclusive and is counted after the closing operators: a layer opened at 40
        // operations and closed at 55 covers 40 to 54. Erasing the start lets the same name be
        // opened again and gain a range of its own.
        objects.layer_ranges.push_back({page, start->second, layer.operation_count(), back->second});
        objects.layer_start_positions.erase(start);
      }
    }
  }
}

void draw_styled_block_page(PdfWriterContext& context, const domain::PageTextFrame& block) {
  if (!context.fonts || !context.font_table || !context.measurer || context.draft) return;
  // Takes the overflows when there is no registry to keep them; they are then dropped with this
  // local.
  d::FrameOverflows unrecorded;
  auto& overflows = context.page_objects ? context.page_objects->overflows : unrecorded;
  auto canvas = layout_canvas_of(context);
  d::draw_page_text_frame(canvas, *context.measurer, block, context.page_width_mm, context.page_height_mm,
                          context.page_count, overflows);
}

// Draws one side of the page's decoration, chosen by `behind`. The first call for a page gathers
// its pictures and frames into `drawn_pages`, and later calls for either side reuse that entry. A
// page with no objects gets no entry.
void draw_page_decoration_layer(PdfWriterContext& context, bool behind) {
  if (!context.page_objects || !context.fonts || !context.font_table || !context.measurer) return;
  auto& objects = *context.page_objects;
  const std::uint32_t page = context.page_count;
  auto found = objects.drawn_pages.find(page);
  if (found == objects.drawn_pages.end()) {
    const auto behind_images = objects.page_object_images.find({page, true});
    const auto front_images = objects.page_object_images.find({page, false});
    const auto frames = objects.page_text_frames.find(page);
    const bool sources = objects.page_object_layers.count(page) > 0;
    if (behind_images == objects.page_object_images.end() && front_images == objects.page_object_images.end() &&
        frames == objects.page_text_frames.end() && !sources)
      return;
    d::PageDecoration drawn;
    // Both sides go into one list, the pictures behind first; each picture still carries its own
    // `behind` flag.
    for (const auto& images : {behind_images, front_images})
      if (images != objects.page_object_images.end())
        drawn.pictures.insert(drawn.pictures.end(), images->second.begin(), images->second.end());
    if (frames != objects.page_text_frames.end()) drawn.frames = frames->second;
    drawn.has_decorative_entries = sources;
    found = objects.drawn_pages.emplace(page, std::move(drawn)).first;
  }
  auto canvas = layout_canvas_of(context);
  d::draw_page_decoration_layer(canvas, *context.measurer, found->second, context.page_width_mm,
                                context.page_height_mm, context.page_count, behind, objects.overflows);
}

void restack_layers(PdfWriterContext& context) {
  if (!context.page_objects) return;
  auto& ranges = context.page_objects->layer_ranges;
  auto& operations = context.current_layer().operations;
  std::vector<LayerRange> mine;
  // Ranges that are empty or reach past the operations present are left out, which keeps the fills
  // below within bounds.
  for (const auto& range : ranges)
    if (range.page == context.page_count && range.start < range.end && range.end <= operations.size())
      mine.push_back(range);
  if (mine.empty()) return;
  // A nested layer closes first and so is recorded before the one around it. Sorting by start puts
  // the outer one ahead: with 10 to 30 around 15 to 20, the inner range starts before `placed_end`
  // 30 and is skipped.
  std::sort(mine.begin(), mine.end(),
            [](const LayerRange& a, const LayerRange& b) { return a.start < b.start; });
  // Each operation goes beneath the page (0), stays where it was drawn (1) or goes above it (2);
  // a layer inside one already placed goes with it.
  enum : std::uint8_t { beneath, in_place, above };
  std::vector<std::uint8_t> place(operations.size(), in_place);
  std::size_t placed_end = 0;
  for (const auto& range : mine) {
    if (range.start < placed_end) continue;
    placed_end = range.end;
    std::fill(place.begin() + static_cast<std::ptrdiff_t>(range.start),
              place.begin() + static_cast<std::ptrdiff_t>(range.end), range.back ? beneath : above);
  }
  std::remove_reference_t<decltype(operations)> restacked;
  restacked.reserve(operations.size());
  // One sweep for each level keeps the drawing order within it. Of six operations with 2 and 3
  // sent beneath, the result is 2, 3, 0, 1, 4, 5.
  for (const std::uint8_t level : {beneath, in_place, above})
    for (std::size_t i = 0; i < operations.size(); ++i)
      if (place[i] == level) restacked.push_back(std::move(operations[i]));
  operations = std::move(restacked);
}

}  // namespace sorvel::print
