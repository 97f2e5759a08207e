// Named entry points of the small records inside a studio map: a feature's label, custom item
// and shape, the map's custom style and its floor details, each written as compact text,
// indented text or a value through the records' own tables, and the shape read from JSON text
// or a parsed value, owned, borrowed or reached by a tracked read.
#pragma once

#include <string>
#include <string_view>

#include "json/record.hpp"
#include "json/result.hpp"
#include "json/value.hpp"
#include "model/world/maps/map_feature.hpp"
#include "model/world/maps/studio_map.hpp"
#include "model/world/world.hpp"

namespace sorvel::model {

// The text writers append to `out`; the indented form starts at the level of `out`'s document.
void write_feature_label_json(const FeatureLabel& label, std::string& out);
void write_feature_label_json_pretty(const FeatureLabel& label, std::string& out);
json::Value write_feature_label_value(const FeatureLabel& label);
void write_map_custom_item_json(const MapCustomItem& item, std::string& out);
void write_map_custom_item_json_pretty(const MapCustomItem& item, std::string& out);
json::Value write_map_custom_item_value(const MapCustomItem& item);
void write_geometry_json(const Geometry& geometry, std::string& out);
void write_geometry_json_pretty(const Geometry& geometry, std::string& out);
json::Value write_geometry(const Geometry& geometry);
void write_map_custom_style_json(const MapCustomStyle& style, std::string& out);
void write_map_custom_style_json_pretty(const MapCustomStyle& style, std::string& out);
json::Value write_map_custom_style_value(const MapCustomStyle& style);
void write_map_floor_detail_json(const MapFloorDetail& detail, std::string& out);
void write_map_floor_detail_json_pretty(const MapFloorDetail& detail, std::string& out);
json::Value write_map_floor_detail_value(const MapFloorDetail& detail);

// A shape by its `type` tag: from JSON text, from a value handed over (consumed), from a value
// reached by a tracked read (the path plays no part in a shape) and from a borrowed value.
Result<Geometry> read_geometry_json(std::string_view text);
Result<Geometry> read_geometry_content(json::Value&& value);
Result<Geometry> read_geometry_map(const json::Value& value);
Result<Geometry> read_geometry_borrowed(const json::Value& value);
// A feature's custom item: an object holding only its `symbol`.
Result<MapCustomItem> read_map_custom_item(const json::Value& value);

}  // namespace sorvel::model
