// The readers of a print artwork layer and of its four parts from a parsed value, borrowed
// (`const Value&`) or handed over (`Value&&`), keyed (`_from_value`) or positional (`visit_`),
// and of whole lists of layers from parsed values and from JSON text. The print settings' and
// the layer's own tables read their fields through them.
#pragma once

#include <optional>
#include <vector>

#include "json/named_readers.hpp"
#include "json/value.hpp"
#include "model/style/export_settings.hpp"

namespace sorvel::model {

// A layer: `id`, `name`, `layerType` and `scope` required.
Result<PrintArtworkLayer> read_print_artwork_layer_from_value(const json::Value& object);
Result<PrintArtworkLayer> read_print_artwork_layer_from_value_2(json::Value&& object);
Result<PrintArtworkLayer> visit_print_artwork_layer_2(const json::Value& elements);
Result<PrintArtworkLayer> visit_print_artwork_layer(json::Value&& elements);
// An array positional, an object keyed, anything else the layer's wrong type; handed over.
Result<PrintArtworkLayer> deserialize_print_artwork_layer_value(json::Value&& value);
// One layer from JSON text where the reader stands. One reader for text held as a string and as
// bytes.
Result<PrintArtworkLayer> read_print_artwork_layer(json::TextPosition& at);

// A layer's `customFrame` and `textSafeFrame`: all four numbers required.
Result<PrintArtworkRect> read_print_artwork_rect_from_value(const json::Value& object);
Result<PrintArtworkRect> read_print_artwork_rect_from_value_2(json::Value&& object);
Result<PrintArtworkRect> visit_print_artwork_rect(const json::Value& elements);
Result<PrintArtworkRect> visit_print_artwork_rect_2(json::Value&& elements);

// A layer's `adjustments`: every number optional.
Result<PrintArtworkAdjustments> read_print_artwork_adjustments_from_value_2(json::Value&& object);
Result<PrintArtworkAdjustments> visit_print_artwork_adjustments_2(const json::Value& elements);
Result<PrintArtworkAdjustments> visit_print_artwork_adjustments(json::Value&& elements);

// A layer's `overlay`: every field optional.
Result<PrintArtworkOverlay> read_print_artwork_overlay_from_value_2(json::Value&& object);
Result<PrintArtworkOverlay> visit_print_artwork_overlay_2(const json::Value& elements);
Result<PrintArtworkOverlay> visit_print_artwork_overlay(json::Value&& elements);

// A layer's `scope`: `mode` required.
Result<PrintArtworkScope> read_print_artwork_scope_from_value_2(json::Value&& object);
Result<PrintArtworkScope> visit_print_artwork_scope(const json::Value& elements);
Result<PrintArtworkScope> visit_print_artwork_scope_2(json::Value&& elements);
Result<PrintArtworkScope> deserialize_print_artwork_scope_value(json::Value&& value);

// Lists of layers, element after element in either form; the first failing element ends the
// read and nothing of it is kept.
Result<std::vector<PrintArtworkLayer>> read_print_artwork_layers_from_values(const json::Array& elements);
Result<std::vector<PrintArtworkLayer>> read_print_artwork_layers_from_values_2(json::Array&& elements);
// From JSON text, the reader standing just inside the array: up to its closing bracket, which is
// the caller's, as the opening one was.
Result<std::vector<PrintArtworkLayer>> read_print_artwork_layers_text(json::TextPosition& at);

// The entries of a layer's parts that the layer's table reads its fields through, for both roads
// of parsed values.
Result<PrintArtworkRect> read_print_artwork_rect_entry(const json::Value& value);
Result<PrintArtworkAdjustments> read_print_artwork_adjustments_entry(const json::Value& value);
Result<PrintArtworkAdjustments> take_print_artwork_adjustments_entry(json::Value&& value);
Result<PrintArtworkOverlay> read_print_artwork_overlay_entry(const json::Value& value);
Result<PrintArtworkOverlay> take_print_artwork_overlay_entry(json::Value&& value);
Result<PrintArtworkScope> read_print_artwork_scope_entry(const json::Value& value);
Result<PrintArtworkRect> take_print_artwork_rect_entry(json::Value&& value);
Result<PrintArtworkLayer> read_print_artwork_layer_entry(const json::Value& value);

}  // namespace sorvel::model
