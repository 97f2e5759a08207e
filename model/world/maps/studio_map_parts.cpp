/*
 * Gives each map record named writing and reading entry points that share one engine. The writers
 * and the feature, label and style readers forward straight to the json templates, so a record's
 * layout lives in its own tables. Only the shape has logic here: its `type` tag picks one of three
 * variants. Parsed values go through read_geometry_tagged, which splits the tag from the rest,
 * while JSON text goes through read_tagged_text_held and its callback. Both roads meet in
 * read_geometry_body, so a variant's body is read by the same code whichever way it came.
 */
#include "model/world/maps/studio_map_parts.hpp"

#include <cstdint>
#include <iterator>
#include <optional>
#include <type_traits>

#include "json/error_texts.hpp"
#include "json/named_writers.hpp"
#include "json/text.hpp"
#include "json/text_peek.hpp"
#include "model/world/maps/map.hpp"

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
// One function covers both text forms here, and `depth` counts only when `indented` is set; the
// compact form ignores it.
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
Result<void> write_map_story(const MapStory& story, std::string& out) {
  j::write_compact(story, out);
  return {};
}
Result<void> write_map_story_pretty(const MapStory& story, std::string& out, int depth) {
  j::write_pretty_at(story, out, depth);
  return {};
}
j::Value write_map_story_records(const MapStory& story) { return j::to_value(story); }
j::Value write_map_floor_detail_value(const MapFloorDetail& detail) { return j::to_value(detail); }

Result<MapFeature> read_map_feature_json(j::TextPosition& at) { return j::read_text_at<MapFeature>(at); }
Result<FeatureLabel> read_feature_label_json(j::TextPosition& at) {
  return j::read_text_at<FeatureLabel>(at);
}
Result<MapCustomStyle> read_map_custom_style_json(j::TextPosition& at) {
  return j::read_text_at<MapCustomStyle>(at);
}

Result<MapFeature> read_map_feature_json(std::string_view text) { return j::read_text<MapFeature>(text); }
Result<FeatureLabel> read_feature_label_json(std::string_view text) {
  return j::read_text<FeatureLabel>(text);
}
Result<MapCustomStyle> read_map_custom_style_json(std::string_view text) {
  return j::read_text<MapCustomStyle>(text);
}
namespace {
// Adapts the cursor that read_whole_text hands out to the TextPosition overload below. It has a
// name of its own because it is passed as a template argument, and it must be declared before that
// use.
Result<Geometry> geometry_at(j::TextCursor& text) { return read_geometry_json(text.reader()); }
}  // namespace
Result<Geometry> read_geometry_json(std::string_view text) {
  return j::read_whole_text<Geometry, geometry_at>(text);
}
namespace {

// The tag words in their declared order, and the variant readers in the same order.
enum class GeometryType : std::uint8_t { polygon, line, point };

// The tag by the shape's own tag reader, which takes the tag over.
Result<GeometryType> geometry_type(j::Value&& tag) {
  // The cast relies on the tag reader numbering the words as GeometryType does: 0 is polygon, 1 is
  // line, 2 is point. A variant added or moved in one place must be added or moved in the other,
  // or bodies go to the wrong reader.
  auto number = geometry_type_from_value(std::move(tag));
  if (!number) return std::move(number).take_error();
  return static_cast<GeometryType>(number.value());
}

// A variant's body is read as content buffered after its tag, as the shape's text reader reads it.
template <class Variant>
Result<Geometry> read_geometry_variant(const j::Value& held) {
  j::ReadOptions buffered;
  buffered.buffered_content = true;
  auto body = j::read_value<Variant>(held, buffered);
  if (!body) return std::move(body).take_error();
  return Geometry{std::move(body).value()};
}

// Shared end of the value and text roads; `held` must no longer contain the tag. Point leaves the
// switch for the last return, so each path returns and no default label is needed.
Result<Geometry> read_geometry_body(GeometryType type, const j::Value& held) {
  switch (type) {
    case GeometryType::polygon:
      return read_geometry_polygon(held);
    case GeometryType::line:
      return read_geometry_line(held);
    case GeometryType::point:
      break;
  }
  return read_geometry_point(held);
}

// The tag first, wherever it stands in an object or first in an array; the rest is held, in its
// order, for the variant's reader. A value handed over gives its tag and its members away; a
// borrowed one is left as it was, the tag reader and the body given copies.
template <class Source>
Result<Geometry> read_geometry_tagged(Source&& value) {
  // True when the source may be emptied. An rvalue deduces Source as j::Value, which gives true; a
  // const j::Value& gives false. A non-const lvalue would also count as taken, so a caller that
  // wants its value kept must pass it as const.
  constexpr bool kTaken = !std::is_const_v<std::remove_reference_t<Source>>;
  // decltype(auto) lets the taken form return an rvalue reference to the part itself, with no new
  // value built, while the borrowed form returns a fresh copy. Either way the result binds to the
  // j::Value&& that geometry_type wants.
  const auto give = [](auto& part) -> decltype(auto) {
    if constexpr (kTaken) {
      return std::move(part);
    } else {
      return j::Value(part);
    }
  };
  if (value.is_object()) {
    std::optional<GeometryType> type;
    j::Object held;
    auto& members = value.as_object().raw_members();
    // Room for every member, one more than needed once the tag is left out, so the loop does not
    // have to grow the storage.
    held.raw_members().reserve(members.size());
    for (auto& member : members) {
      // The loop goes on after the tag is found, since members may stand on both sides of it: the
      // keys a, type, b leave a, b in `held`. Other keys are not judged here, so an unknown or
      // repeated one reaches the variant's reader.
      if (member.first != "type") {
        if constexpr (kTaken) {
          held.raw_members().push_back(std::move(member));
        } else {
          held.raw_members().push_back(member);
        }
        continue;
      }
      // Tested before the second tag is read, so a repeated `type` is reported as a duplicate even
      // when its value is no valid tag. A bad first tag is reported at once, before any later
      // duplicate is seen.
      if (type) return make_error(j::duplicate_field("type"));
      auto found = geometry_type(give(member.second));
      if (!found) return std::move(found).take_error();
      type = found.value();
    }
    // Known only after the whole object has been walked. In the taken form the members have been
    // moved out by then, so the source is spent on failure as well as on success.
    if (!type) return make_error(j::missing_field("type"));
    return read_geometry_body(*type, j::Value(std::move(held)));
  }
  if (value.is_array()) {
    auto& elements = value.as_array();
    // An empty array has no place for a tag and gets the same error as an object without one. The
    // test also guards elements[0] below.
    if (elements.empty()) return make_error(j::missing_field("type"));
    auto type = geometry_type(give(elements[0]));
    if (!type) return std::move(type).take_error();
    if constexpr (kTaken) {
      // Starts at the second element, so the tag, possibly moved from by now, is not touched
      // again: [tag, x, y] passes on [x, y]. An array holding only the tag passes on an empty
      // array, which the variant's reader has to judge.
      return read_geometry_body(type.value(), j::Value(j::Array(std::make_move_iterator(elements.begin() + 1),
                                                                std::make_move_iterator(elements.end()))));
    } else {
      return read_geometry_body(type.value(), j::Value(j::Array(elements.begin() + 1, elements.end())));
    }
  }
  return make_error(j::invalid_type_message(value, "internally tagged enum Geometry"));
}

// The body found by the text reader, read by the variant's own reader.
Result<void> read_held_geometry(std::size_t variant, const j::Value& held, void* out) {
  auto geometry = read_geometry_body(static_cast<GeometryType>(variant), held);
  if (!geometry) return std::move(geometry).take_error();
  *static_cast<Geometry*>(out) = std::move(geometry).value();
  return {};
}

}  // namespace

Result<Geometry> read_geometry_json(j::TextPosition& at) {
  // Filled through the callback by way of &out; on an error this default shape is dropped and only
  // the error is returned.
  Geometry out;
  if (auto read = j::read_tagged_text_held(at, j::type_ops_v<Geometry>, &out, &read_held_geometry); !read)
    return std::move(read).take_error();
  return out;
}

Result<Geometry> read_geometry_polygon(const j::Value& held) {
  return read_geometry_variant<GeometryPolygon>(held);
}
Result<Geometry> read_geometry_line(const j::Value& held) {
  return read_geometry_variant<GeometryLine>(held);
}
Result<Geometry> read_geometry_point(const j::Value& held) {
  return read_geometry_variant<GeometryPoint>(held);
}

Result<Geometry> read_geometry_content(j::Value&& value) {
  // Taken over: whatever did not become the geometry goes when this returns.
  j::Value owned = std::move(value);
  return read_geometry_tagged(std::move(owned));
}
// This and the next reader pass a const value, so both use the copying form and leave the caller's
// value unchanged.
Result<Geometry> read_geometry_map(const j::Value& value) { return read_geometry_tagged(value); }
Result<Geometry> read_geometry_borrowed(const j::Value& value) { return read_geometry_tagged(value); }
Result<MapCustomItem> read_map_custom_item(const j::Value& value) {
  auto symbol = read_custom_item_metadata(value);
  if (!symbol) return std::move(symbol).take_error();
  return MapCustomItem{symbol.value()};
}
// The parsed-value name of the same reader, not a second copy of it.
Result<MapCustomItem> deserialize_map_custom_item_value(const j::Value& value) {
  return read_map_custom_item(value);
}

}  // namespace sorvel::model
