// The closed set of rules an SVG picture passes before the reader draws it, on our own parse of
// the document: no processing instruction, script, animation, embedded document, event
// attribute, base address or outside reference; unique ids; bounded nesting, reference
// expansion and filter settings; text only in characters the built-in faces can draw. The
// budget of the drawing itself is the one every drawing path shares (`domain::fit_svg_canvas`).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "json/result.hpp"

namespace pugi {
class xml_node;
}

namespace sorvel::exporting::world_reader::art {

// The ids a style text refers to with url(#id), in order; "imageUnsupported" for an at sign, a
// backslash, an unclosed comment or any other url().
Result<std::vector<std::string>> collect_style_references(std::string_view css);

// True when one of the built-in faces (Inter, Gelasio, Source Code Pro) has a glyph for it.
bool char_has_glyph(char32_t c);

// Every id that a reference list of the node walk names: an element's `href` "#id", its style
// and url() values, the text of a `style` element.
using ReferencedIds = std::unordered_set<std::string>;

// The checks of the node walk and the expansion count on a parsed document; the first failing
// rule's code. On success, the ids the walk found referenced.
Result<ReferencedIds> check_svg_document(const pugi::xml_node& document);

}  // namespace sorvel::exporting::world_reader::art
