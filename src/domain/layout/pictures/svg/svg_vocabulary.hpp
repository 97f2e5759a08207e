// The words a packed drawing may keep: the elements of a static SVG drawing, and the namespaces
// of the editors' own notes, which nothing reads but the editor that wrote them.
#pragma once

#include <string_view>

namespace sorvel::domain {

inline constexpr std::string_view svg_namespace = "http://www.w3.org/2000/svg";
inline constexpr std::string_view xlink_namespace = "http://www.w3.org/1999/xlink";

// An SVG element (by local name) that draws, describes or animates, and runs nothing: not
// `script`, `handler`, `foreignObject`, `iframe`, `video`, `audio`, `animation` or `prefetch`.
bool svg_drawing_element(std::string_view name);

// Inkscape, Sodipodi, Illustrator, Sketch, Affinity, and the RDF, Creative Commons and Dublin
// Core of a drawing's metadata.
bool editor_namespace(std::string_view uri);

}  // namespace sorvel::domain
