#include "model/world/maps/studio_map_parts.hpp"

#include "json/text.hpp"

namespace sorvel::model {
namespace j = sorvel::json;

void write_feature_label_json(const FeatureLabel& label, std::string& out) { j::write_compact(label, out); }
void write_feature_label_json_pretty(const FeatureLabel& label, std::string& out) {
  j::write_pretty(label, out);
}
j::Value write_feature_label_value(const FeatureLabel& label) { return j::to_value(label); }
void write_map_custom_item_json(const MapCustomItem& item, std::string& out) { j::write_compact(item, out); }
void write_map_custom_item_json_pretty(const MapCustomItem& item, std::string& out) {
  j::write_pretty(item, out);
}
j::Value write_map_custom_item_value(const MapCustomItem& item) { return j::to_value(item); }
void write_geometry_json(const Geometry& geometry, std::string& out) { j::write_compact(geometry, out); }
void write_geometry_json_pretty(const Geometry& geometry, std::string& out) {
  j::write_pretty(geometry, out);
}
j::Value write_geometry(const Geometry& geometry) { return j::to_value(geometry); }
void write_map_custom_style_json(const MapCustomStyle& style, std::string& out) {
  j::write_compact(style, out);
}
void write_map_custom_style_json_pretty(const MapCustomStyle& style, std::string& out) {
  j::write_pretty(style, out);
}
j::Value write_map_custom_style_value(const MapCustomStyle& style) { return j::to_value(style); }
void write_map_floor_detail_json(const MapFloorDetail& detail, std::string& out) {
  j::write_compact(detail, out);
}
void write_map_floor_detail_json_pretty(const MapFloorDetail& detail, std::string& out) {
  j::write_pretty(detail, out);
}
j::Value write_map_floor_detail_value(const MapFloorDetail& detail) { return j::to_value(detail); }

Result<Geometry> read_geometry_json(std::string_view text) { return j::read_text<Geometry>(text); }
Result<Geometry> read_geometry_content(j::Value&& value) { return j::take_value<Geometry>(std::move(value)); }
Result<Geometry> read_geometry_map(const j::Value& value) { return j::read_value<Geometry>(value); }
Result<Geometry> read_geometry_borrowed(const j::Value& value) { return j::read_value<Geometry>(value); }
Result<MapCustomItem> read_map_custom_item(const j::Value& value) {
  return j::read_value<MapCustomItem>(value);
}

}  // namespace sorvel::model
