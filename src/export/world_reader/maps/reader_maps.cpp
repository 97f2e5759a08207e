/*
 * Turns a map block of a page into HTML: an SVG picture with numbered features, followed by a list
 * that explains the numbers. Validation comes first and yields pointers to just the layers and
 * features that will be drawn, so the drawing code can rely on their coordinates, colours and
 * point counts. All pictures are then loaded, and a failure in either stage replaces the whole
 * block with the unavailable paragraph. Drawing runs once for features without a layer and once
 * per layer, with one shared counter and label grid across all passes.
 */
#include "src/export/world_reader/maps/reader_maps.hpp"

#include <algorithm>
#include <cmath>
#include <set>

#include "src/export/world_reader/images/art_markup.hpp"
#include "src/export/world_reader/maps/reader_map_labels.hpp"
#include "src/export/world_reader/pages/reader_sections.hpp"
#include "src/export/world_reader/pages/reader_text.hpp"
#include "src/export/world_reader/reader_pictures.hpp"
#include "src/persistence/projects/unicode_text.hpp"

namespace sorvel::exporting::world_reader {
namespace {

bool blank(const std::string& text) { return persistence::trim_unicode_space(text).empty(); }

// Coordinates and opacities are fractions from 0 to 1; NaN and infinities fail as well.
bool unit(double v) { return std::isfinite(v) && v >= 0 && v <= 1; }

// Accepts an empty colour, for which the drawing code puts in a default, or # with 3, 6 or 8 hex
// digits. Colours go into SVG attributes unescaped, so this check is what keeps quotes and markup
// out of them.
bool hex_colour(const std::string& colour) {
  if (colour.empty()) return true;
  if (colour[0] != '#') return false;
  const std::size_t digits = colour.size() - 1;
  if (digits != 3 && digits != 6 && digits != 8) return false;
  return std::all_of(colour.begin() + 1, colour.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  });
}

// An absent layer and an empty layer name both mean that the feature belongs to no layer.
bool layered(const std::optional<std::string>& layer) { return layer && !layer->empty(); }

// The minimum is 3 points for a region and 2 for a route; the code that picks a label position
// relies on it to divide by the count and to index the middle point.
bool points_invalid(const std::vector<model::MapPoint>& points, std::size_t least) {
  if (points.size() < least || points.size() > 100'000) return true;
  for (const auto& p : points)
    if (!unit(p.x) || !unit(p.y)) return true;
  return false;
}

// State carried through one map: the pixel size of the base picture, the last number given out,
// the occupied label boxes, and the two outputs that grow side by side, the SVG and the list
// items.
struct MapDrawing {
  ReaderRenderContext& context;
  const model::WorldMap& map;
  double w, h;
  std::uint64_t counter = 0;
  MapLabelGrid grid;
  std::string svg;
  std::string features;

  // Scales fractions to pixels: on an 800 by 600 picture the point (0.5, 0.25) becomes "400,150".
  std::string points(const std::vector<model::MapPoint>& list) const {
    std::string out;
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (i) out += ' ';
      out += art::number(list[i].x * w) + "," + art::number(list[i].y * h);
    }
    return out;
  }
};

// One numbered feature: its marker and label on the map, and its line in the feature list.
void render_map_feature(MapDrawing& drawing, ReaderRenderContext& context, const std::string& name,
                        const std::optional<std::string>& entry, const std::optional<std::string>& child,
                        double x, double y, double opacity) {
  // A feature without a name of its own is called by the entry it stands for; one that has
  // neither, nor a map it opens into, is drawn without a number, as the list would say nothing.
  const bool linked = entry && context.entries.contains(*entry);
  // An entry that exists in the world but has no place in context.entries just stays unlinked; the
  // issue is for an id that no entity carries. It is raised before the early return, so features
  // drawn without a number report it too.
  if (entry) {
    bool known = false;
    for (const auto& e : context.world.entities) known = known || e.id == *entry;
    if (!known) context.push_issue("entryUnavailable", *entry, false);
  }
  if (blank(name) && !linked && !child) return;
  // Goes up exactly once per list item, so the numbers on the map agree with those the browser
  // gives the ordered list.
  ++drawing.counter;
  drawing.svg += place_map_marker_label(drawing.grid, drawing.counter, x, y, drawing.w, drawing.h, opacity);
  drawing.features += "<li>" + (blank(name) ? std::string() : html_escape(name));
  if (linked) drawing.features += (blank(name) ? "" : " \xE2\x80\x94 ") + render_entry_link(context, *entry);
  if (child) {
    const model::WorldMap* target = nullptr;
    for (const auto& m : context.world.maps)
      if (m.id == *child) target = &m;
    if (!target) context.push_issue("mapUnavailable", *child, false);
    auto anchor = context.map_anchors.find(*child);
    // The link needs both the target map and an anchor for it; a map that exists without an anchor
    // gets no link and raises no issue.
    if (target && anchor != context.map_anchors.end())
      drawing.features += " \xE2\x80\x94 " + html_escape(context.labels.opens_into) + " <a href=\"#" +
                          anchor->second + "\">" + html_escape(target->name) + "</a>";
  }
  drawing.features += "</li>";
}

// The set holds views into the items' own ids, so nothing is copied and the items must outlive the
// call. An empty list passes.
template <class T>
bool ids_nonblank_unique(const std::vector<const T*>& items) {
  std::set<std::string_view> seen;
  for (const T* item : items)
    if (blank(item->id) || !seen.insert(item->id).second) return false;
  return true;
}

bool region_geometry_invalid(const std::vector<const model::MapRegion*>& regions) {
  for (const auto* region : regions) {
    // The same 0.2 default is used when the region is drawn.
    const double fill = region->fill_opacity.value_or(0.2);
    if (points_invalid(region->points, 3) || !hex_colour(region->color) || !unit(fill)) return true;
  }
  return false;
}

bool route_geometry_invalid(const std::vector<const model::MapRoute*>& routes) {
  for (const auto* route : routes) {
    const bool width_ok =
        !route->width || (std::isfinite(*route->width) && *route->width >= 0 && *route->width <= 1000);
    const bool style_ok = route->line_style.empty() || route->line_style == "solid" ||
                          route->line_style == "dashed" || route->line_style == "dotted";
    if (points_invalid(route->points, 2) || !hex_colour(route->color) || !width_ok || !style_ok) return true;
  }
  return false;
}

}  // namespace

// Returns nothing when the map breaks a rule, and otherwise pointers into the given map, which
// must outlive the result. Features are filtered before they are checked, so bad coordinates on a
// hidden pin do not reject the map.
std::optional<ReaderMapGeometry> validate_reader_map(const model::WorldMap& map,
                                                     const std::optional<std::uint32_t>& horizon) {
  // Hides only what first appears after the horizon: with a horizon of 5, a value of 5 is shown
  // and 6 is hidden. If either value is absent, nothing is hidden.
  auto hidden = [&](const std::optional<std::uint32_t>& first) {
    return horizon && first && *first > *horizon;
  };
  ReaderMapGeometry geometry{&map, {}, {}, {}, {}};
  std::vector<const model::MapLayer*> visible;
  for (const auto& layer : map.layers)
    if (!layer.hidden && !hidden(layer.first_visible_in)) visible.push_back(&layer);
  for (const auto* layer : visible) {
    if (!std::isfinite(layer->opacity.value_or(1)) || layer->opacity.value_or(1) < 0 ||
        layer->opacity.value_or(1) > 1)
      return std::nullopt;
    int count = 0;
    // Counts across all layers, hidden ones included, because a feature names its layer by id
    // alone: a visible layer that shares its id with a hidden one rejects the map.
    for (const auto& other : map.layers) count += other.id == layer->id;
    if (count != 1) return std::nullopt;
  }
  // Duplicates are already ruled out by the count above, so what this still catches is a blank id.
  if (!ids_nonblank_unique(visible)) return std::nullopt;
  std::set<std::string> drawn;
  // A layer with opacity 0 is valid but left out, and the features on it go with it.
  for (const auto* layer : visible)
    if (!layer->opacity || *layer->opacity > 0) {
      geometry.layers.push_back(layer);
      drawn.insert(layer->id);
    }
  // A feature on a hidden, fully transparent or nonexistent layer is dropped; one without a layer
  // depends on the horizon alone.
  auto kept = [&](const auto& item) {
    return !hidden(item.first_visible_in) && (!layered(item.layer) || drawn.contains(*item.layer));
  };
  for (const auto& pin : map.pins)
    if (kept(pin)) geometry.pins.push_back(&pin);
  for (const auto& region : map.regions)
    if (kept(region)) geometry.regions.push_back(&region);
  for (const auto& route : map.routes)
    if (kept(route)) geometry.routes.push_back(&route);
  if (geometry.layers.size() > 256) return std::nullopt;
  if (geometry.pins.size() + geometry.regions.size() + geometry.routes.size() > 10'000) return std::nullopt;
  std::size_t total_points = 0;
  for (const auto* r : geometry.regions) total_points += r->points.size();
  for (const auto* r : geometry.routes) total_points += r->points.size();
  // Bounds the sum as well as each shape: three routes of 80,000 points pass one by one, but their
  // 240,000 together do not.
  if (total_points > 200'000) return std::nullopt;
  // Ids need to be unique within a kind only, so a pin and a region may share one.
  if (!ids_nonblank_unique(geometry.pins) || !ids_nonblank_unique(geometry.regions) ||
      !ids_nonblank_unique(geometry.routes))
    return std::nullopt;
  for (const auto* pin : geometry.pins)
    if (!unit(pin->x) || !unit(pin->y)) return std::nullopt;
  if (region_geometry_invalid(geometry.regions) || route_geometry_invalid(geometry.routes))
    return std::nullopt;
  return geometry;
}

std::string render_reader_map_block(ReaderRenderContext& context, const model::WikiPageBlock& block) {
  const std::string& source = block.source_id;
  std::vector<const model::WorldMap*> candidates;
  for (const auto& map : context.world.maps)
    if (map.id == source) candidates.push_back(&map);
  // The size test must stand before the horizon test, since front() on an empty vector is
  // undefined. Two maps with the same id are refused just like a missing one.
  if (blank(source) || candidates.size() != 1 ||
      context.horizon_hides(candidates.front()->first_visible_in)) {
    context.push_issue("mapUnavailable", source, true);
    return unavailable_paragraph(context);
  }
  const model::WorldMap& map = *candidates.front();
  auto geometry = validate_reader_map(map, context.selection.horizon);
  if (!geometry) {
    context.push_issue("mapGeometry", source, true);
    return unavailable_paragraph(context);
  }
  // Reports a feature whose layer does not exist at all. Validation has already dropped such a
  // feature silently, so this issue is the only trace of it; a layer that exists but is hidden is
  // not reported.
  auto check_layer = [&](const auto& item) {
    if (context.horizon_hides(item.first_visible_in) || !layered(item.layer)) return;
    for (const auto& layer : map.layers)
      if (layer.id == *item.layer) return;
    context.push_issue("mapUnavailable", *item.layer, false);
  };
  for (const auto& pin : map.pins) check_layer(pin);
  for (const auto& region : map.regions) check_layer(region);
  for (const auto& route : map.routes) check_layer(route);

  // The set removes repeats, so a picture shared by several layers is requested once here.
  std::set<std::string> needed{map.image};
  for (const auto* layer : geometry->layers)
    if (layer->image && !layer->image->empty()) needed.insert(*layer->image);
  // The returned markup is not used; the call is made for its effect on context.pictures.loaded,
  // which the next loop checks. One absent picture gives up the whole map instead of drawing it in
  // part.
  for (const auto& name : needed) render_reader_image(context, name, "");
  for (const auto& name : needed) {
    if (!context.pictures.loaded.contains(name)) {
      context.push_issue("mapImagesRequired", source, true);
      return unavailable_paragraph(context);
    }
  }

  // The lookup cannot miss, because map.image is in the needed set that was just checked. Its
  // pixel size becomes the coordinate system of the SVG.
  const art::LoadedPicture& size = context.pictures.loaded.find(map.image)->second;
  MapDrawing drawing{context, map, double(size.width), double(size.height), 0, {}, {}, {}};
  const std::string title = block.title.empty() ? map.name : block.title;
  std::string out = "<div";
  // An id may occur once in a document, so only the first drawing of a map carries the anchor;
  // later blocks showing the same map get a plain div.
  if (context.drawn_maps.insert(map.id).second) {
    auto anchor = context.map_anchors.find(map.id);
    if (anchor != context.map_anchors.end()) out += " id=\"" + anchor->second + "\" tabindex=\"-1\"";
  }
  out += ">";
  if (block.title.empty()) out += "<h2>" + html_escape(map.name) + "</h2>";
  const std::string W = std::to_string(size.width), H = std::to_string(size.height);
  drawing.svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " + W + " " + H + "\" width=\"" + W +
                "\" height=\"" + H + "\" role=\"img\" aria-label=\"" + html_escape(title) + "\">";
  drawing.svg += render_placed_picture(context, map.image, 0, 0, drawing.w, drawing.h, "meet");

  // Draws the features of one layer, or those without a layer when no id is given. SVG paints in
  // document order, so routes cover regions and pins cover both.
  auto pass = [&](const std::optional<std::string>& layer_id, double opacity) {
    auto belongs = [&](const std::optional<std::string>& layer) {
      return layer_id ? layered(layer) && *layer == *layer_id : !layered(layer);
    };
    const std::string o = art::number(opacity);
    for (const auto* region : geometry->regions) {
      if (!belongs(region->layer)) continue;
      const std::string colour = region->color.empty() ? "#79ad9d" : region->color;
      // The two opacities multiply: a layer at 0.5 with a region fill of 0.2 gives 0.1, while the
      // outline takes the layer's opacity alone.
      drawing.svg += "<polygon points=\"" + drawing.points(region->points) + "\" fill=\"" + colour +
                     "\" fill-opacity=\"" + art::number(opacity * region->fill_opacity.value_or(0.2)) +
                     "\" stroke=\"" + colour + "\" stroke-opacity=\"" + o + "\" stroke-width=\"2\"/>";
      // The label sits at the average of the corners: (0, 0), (1, 0) and (0.5, 0.6) give (0.5,
      // 0.2), which is (500, 100) on a 1000 by 500 picture.
      double sx = 0, sy = 0;
      for (const auto& p : region->points) {
        sx += p.x;
        sy += p.y;
      }
      const double count = static_cast<double>(region->points.size());
      render_map_feature(drawing, context, region->name, region->entity, std::nullopt, sx / count * drawing.w,
                         sy / count * drawing.h, opacity);
    }
    for (const auto* route : geometry->routes) {
      if (!belongs(route->layer)) continue;
      const std::string colour = route->color.empty() ? "#cf9b67" : route->color;
      const std::string dash = route->line_style == "dashed"   ? "10 7"
                               : route->line_style == "dotted" ? "2 6"
                                                               : "";
      drawing.svg +=
          "<polyline points=\"" + drawing.points(route->points) + "\" fill=\"none\" stroke=\"" + colour +
          "\" stroke-opacity=\"" + o + "\" stroke-width=\"" + art::number(route->width.value_or(2)) +
          "\" stroke-linecap=\"round\" stroke-linejoin=\"round\" stroke-dasharray=\"" + dash + "\"/>";
      // Takes the point in the middle of the list, not halfway along the length: index 2 of 5
      // points, and the end point of a route with 2.
      const auto& mid = route->points[route->points.size() / 2];
      render_map_feature(drawing, context, route->name, route->entity, std::nullopt, mid.x * drawing.w,
                         mid.y * drawing.h, opacity);
    }
    for (const auto* pin : geometry->pins) {
      if (!belongs(pin->layer)) continue;
      const double cx = pin->x * drawing.w, cy = pin->y * drawing.h;
      drawing.svg += "<circle cx=\"" + art::number(cx) + "\" cy=\"" + art::number(cy) +
                     "\" r=\"7\" fill=\"#fffdf4\" stroke=\"#634c31\" opacity=\"" + o + "\"/>";
      render_map_feature(drawing, context, pin->label, pin->entity, pin->child_map, cx, cy, opacity);
    }
  };
  // Features without a layer come first, so every layer picture and layer feature paints over
  // them.
  pass(std::nullopt, 1);
  for (const auto* layer : geometry->layers) {
    const double opacity = layer->opacity.value_or(1);
    // The group dims the picture only; the features stay outside it because pass applies the same
    // opacity to each of them, and nesting them here would apply it twice.
    if (layer->image && !layer->image->empty())
      drawing.svg += "<g opacity=\"" + art::number(opacity) + "\">" +
                     render_placed_picture(context, *layer->image, 0, 0, drawing.w, drawing.h, "meet") +
                     "</g>";
    pass(layer->id, opacity);
  }
  drawing.svg += "</svg>";

  const auto& presentation = context.selection.map_presentation;
  if (!presentation) {
    out += "<figure class=\"reader-map\">" + drawing.svg + "</figure>";
  } else {
    std::string caption;
    if (presentation->title) caption += "<strong>" + html_escape(title) + "</strong>";
    if (!presentation->credit.empty()) caption += "<span>" + html_escape(presentation->credit) + "</span>";
    const std::string frame = presentation->frame == "none" ? "" : " map-frame-" + presentation->frame;
    out += "<figure class=\"reader-map" + frame + "\">" + drawing.svg +
           (caption.empty() ? std::string() : "<figcaption>" + caption + "</figcaption>") + "</figure>";
  }
  // A map whose features are all unnumbered gets no heading and no empty list.
  if (drawing.counter > 0)
    out += "<h3>" + html_escape(context.labels.map_features) + "</h3><ol class=\"reader-map-features\">" +
           drawing.features + "</ol>";
  // One label without a free spot is enough, in whichever pass it came; the map is still shown,
  // with a note under it.
  if (drawing.grid.crowded) {
    context.push_issue("mapLabelsCrowded", source, false);
    out += "<p>" + html_escape(context.labels.map_labels_crowded) + "</p>";
  }
  out += "<p><a href=\"#contents\">" + html_escape(context.labels.back_to_contents) + "</a></p></div>";
  // Reached only when the map was drawn. The counts are those left after filtering, and they
  // include features without a number.
  context.maps.push_back({title, geometry->layers.size(), geometry->pins.size(), geometry->regions.size(),
                          geometry->routes.size()});
  return out;
}

}  // namespace sorvel::exporting::world_reader
