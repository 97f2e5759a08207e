#include "model/world/maps/studio_map_parts.hpp"

#include "json/named_writers.hpp"
#include "json/text.hpp"

namespace sorvel::model {
namespace j = sorvel::json;

void write_studio_map_text(const StudioMap& map, std::string& out) { j::write_compact(map, out); }
void write_studio_map_text_pretty(const StudioMap& map, std::string& out, int depth) {
  j::write_pretty_at(map, out, depth);
}
j::Value write_studio_map_value(const StudioMap& map) { return j::to_value(map); }
void write_map_recipe_text(const MapRecipe& recipe, std::string& out) { j::write_compact(recipe, out); }
void write_map_recipe_text_pretty(const MapRecipe& recipe, std::string& out, int depth) {
  j::write_pretty_at(recipe, out, depth);
}
j::Value write_map_recipe(const MapRecipe& recipe) { return j::to_value(recipe); }
void write_map_parent_text(const MapParent& parent, std::string& out) { j::write_compact(parent, out); }
void write_map_parent_text_pretty(const MapParent& parent, std::string& out, int depth) {
  j::write_pretty_at(parent, out, depth);
}
j::Value write_map_parent_value(const MapParent& parent) { return j::to_value(parent); }
void write_map_feature_json(const MapFeature& feature, std::string& out) { j::write_compact(feature, out); }
void write_map_feature_json_pretty(const MapFeature& feature, std::string& out, int depth) {
  j::write_pretty_at(feature, out, depth);
}
j::Value write_map_feature_value(const MapFeature& feature) { return j::to_value(feature); }
void write_feature_label_json(const FeatureLabel& label, std::string& out) { j::write_compact(label, out); }
void write_feature_label_json_pretty(const FeatureLabel& label, std::string& out, int depth) {
  j::write_pretty_at(label, out, depth);
}
j::Value write_feature_label_value(const FeatureLabel& label) { return j::to_value(label); }
void write_map_custom_item_json(const MapCustomItem& item, std::string& out) { j::write_compact(item, out); }
void write_map_custom_item_json_pretty(const MapCustomItem& item, std::string& out, int depth) {
  j::write_pretty_at(item, out, depth);
}
j::Value write_map_custom_item_value(const MapCustomItem& item) { return j::to_value(item); }
void write_geometry_json(const Geometry& geometry, std::string& out) { j::write_compact(geometry, out); }
void write_geometry_json_pretty(const Geometry& geometry, std::string& out, int depth) {
  j::write_pretty_at(geometry, out, depth);
}
j::Value write_geometry(const Geometry& geometry) { return j::to_value(geometry); }
void write_map_custom_style_json(const MapCustomStyle& style, std::string& out) {
  j::write_compact(style, out);
}
void write_map_custom_style_json_pretty(const MapCustomStyle& style, std::string& out, int depth) {
  j::write_pretty_at(style, out, depth);
}
j::Value write_map_custom_style_value(const MapCustomStyle& style) { return j::to_value(style); }
void write_map_palette(const MapPalette& palette, std::string& out, bool indented, int depth) {
  if (indented) {
    j::write_pretty_at(palette, out, depth);
  } else {
    j::write_compact(palette, out);
  }
}
j::Value write_map_palette(const MapPalette& palette) { return j::to_value(palette); }
void write_map_floor_detail_json(const MapFloorDetail& detail, std::string& out) {
  j::write_compact(detail, out);
}
void write_map_floor_detail_json_pretty(const MapFloorDetail& detail, std::string& out, int depth) {
  j::write_pretty_at(detail, out, depth);
}
void write_map_story_records(const MapStory& story, std::string& out, bool indented, int depth) {
  if (indented) {
    j::write_pretty_at(story, out, depth);
  } else {
    j::write_compact(story, out);
  }
}
j::Value write_map_story_records(const MapStory& story) { return j::to_value(story); }
j::Value write_map_floor_detail_value(const MapFloorDetail& detail) { return j::to_value(detail); }

Result<MapFeature> read_map_feature_json(std::string_view text) { return j::read_text<MapFeature>(text); }
Result<FeatureLabel> read_feature_label_json(std::string_view text) {
  return j::read_text<FeatureLabel>(text);
}
Result<MapCustomStyle> read_map_custom_style_json(std::string_view text) {
  return j::read_text<MapCustomStyle>(text);
}
Result<Geometry> read_geometry_json(std::string_view text) { return j::read_text<Geometry>(text); }
Result<Geometry> read_geometry_content(j::Value&& value) { return j::take_value<Geometry>(std::move(value)); }
Result<Geometry> read_geometry_map(const j::Value& value) { return j::read_value<Geometry>(value); }
Result<Geometry> read_geometry_borrowed(const j::Value& value) { return j::read_value<Geometry>(value); }
Result<MapCustomItem> read_map_custom_item(const j::Value& value) {
  return j::read_value<MapCustomItem>(value);
}

}  // namespace sorvel::model
