// Named entry points of a studio map and the records inside it: the map, its recipe and parent,
// a feature with its label, custom item and shape, the map's custom style with its palette and
// its floor details, each written as compact text, indented text or a value through the records'
// own tables; a feature, its label and the custom style read from JSON text, and the shape read
// from JSON text or a parsed value, owned, borrowed or reached by a tracked read.
#pragma once

#include <string>
#include <string_view>

#include "json/named_readers.hpp"
#include "json/record.hpp"
#include "json/result.hpp"
#include "json/value.hpp"
#include "model/world/maps/map_feature.hpp"
#include "model/world/maps/studio_map.hpp"
#include "model/world/world.hpp"

namespace sorvel::model {

// The text writers append to `out`; the indented form continues `out`'s document from its level
// `depth`. The writers of the records holding these call them, for the field of each, in the same
// form: the drawn map its studio map, the studio map its recipe, parent, features, custom style
// and floor details, a feature its custom item, shape and label, a custom style its palette.
void write_studio_map_text(const StudioMap& map, std::string& out);
void write_studio_map_text_pretty(const StudioMap& map, std::string& out, int depth = 0);
json::Value write_studio_map_value(const StudioMap& map);
void write_map_recipe_text(const MapRecipe& recipe, std::string& out);
void write_map_recipe_text_pretty(const MapRecipe& recipe, std::string& out, int depth = 0);
json::Value write_map_recipe(const MapRecipe& recipe);
void write_map_parent_text(const MapParent& parent, std::string& out);
void write_map_parent_text_pretty(const MapParent& parent, std::string& out, int depth = 0);
json::Value write_map_parent_value(const MapParent& parent);
void write_map_feature_json(const MapFeature& feature, std::string& out);
void write_map_feature_json_pretty(const MapFeature& feature, std::string& out, int depth = 0);
json::Value write_map_feature_value(const MapFeature& feature);
void write_feature_label_json(const FeatureLabel& label, std::string& out);
void write_feature_label_json_pretty(const FeatureLabel& label, std::string& out, int depth = 0);
json::Value write_feature_label_value(const FeatureLabel& label);
void write_map_custom_item_json(const MapCustomItem& item, std::string& out);
void write_map_custom_item_json_pretty(const MapCustomItem& item, std::string& out, int depth = 0);
json::Value write_map_custom_item_value(const MapCustomItem& item);
void write_geometry_json(const Geometry& geometry, std::string& out);
void write_geometry_json_pretty(const Geometry& geometry, std::string& out, int depth = 0);
json::Value write_geometry(const Geometry& geometry);
void write_map_custom_style_json(const MapCustomStyle& style, std::string& out);
void write_map_custom_style_json_pretty(const MapCustomStyle& style, std::string& out, int depth = 0);
json::Value write_map_custom_style_value(const MapCustomStyle& style);
// The palette: all nine keys, always, as compact or indented text (from `depth`), or as a value.
void write_map_palette(const MapPalette& palette, std::string& out, bool indented = false, int depth = 0);
json::Value write_map_palette(const MapPalette& palette);
void write_map_floor_detail_json(const MapFloorDetail& detail, std::string& out);
void write_map_floor_detail_json_pretty(const MapFloorDetail& detail, std::string& out, int depth = 0);
json::Value write_map_floor_detail_value(const MapFloorDetail& detail);
// The story layer and every record in it, appended to `out` as compact text, or as indented text
// continuing a document at `depth` (left at that depth). Each answers success or the first error
// met; the record writer they write through has no error to meet, so each answers success.
Result<void> write_map_story(const MapStory& story, std::string& out);
Result<void> write_map_story_pretty(const MapStory& story, std::string& out, int depth);
// The same as a parsed value.
json::Value write_map_story_records(const MapStory& story);

// A feature, its label, a custom style and a shape read at the text reader's place, as the readers
// of the records holding them read them from `world.json`; and from a text that is only the one.
Result<MapFeature> read_map_feature_json(json::TextPosition& at);
Result<FeatureLabel> read_feature_label_json(json::TextPosition& at);
Result<MapCustomStyle> read_map_custom_style_json(json::TextPosition& at);
Result<Geometry> read_geometry_json(json::TextPosition& at);
Result<MapFeature> read_map_feature_json(std::string_view text);
Result<FeatureLabel> read_feature_label_json(std::string_view text);
Result<MapCustomStyle> read_map_custom_style_json(std::string_view text);

// A shape by its `type` tag: from JSON text, from a value handed over (consumed), from a value
// reached by a tracked read (the path plays no part in a shape) and from a borrowed value.
Result<Geometry> read_geometry_json(std::string_view text);
Result<Geometry> read_geometry_content(json::Value&& value);
Result<Geometry> read_geometry_map(const json::Value& value);
Result<Geometry> read_geometry_borrowed(const json::Value& value);
// The body of a shape once its `type` is found: the other members of its object (in their order)
// or the elements after the tag of its array, read as that variant's record.
Result<Geometry> read_geometry_polygon(const json::Value& held);
Result<Geometry> read_geometry_line(const json::Value& held);
Result<Geometry> read_geometry_point(const json::Value& held);
// A feature's custom item: an object holding only its `symbol`. Every road (text, handed over,
// borrowed, tracked) reads it by read_map_custom_item; deserialize_map_custom_item_value is its
// parsed-value name.
Result<MapCustomItem> read_map_custom_item(const json::Value& value);
Result<MapCustomItem> deserialize_map_custom_item_value(const json::Value& value);
// A floor's detail: an object holding its `elevation` and `kind`; every road reads it by
// read_map_floor_detail.
Result<MapFloorDetail> read_map_floor_detail(const json::Value& detail);

}  // namespace sorvel::model
