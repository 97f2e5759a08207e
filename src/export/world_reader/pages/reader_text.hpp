// The reader's only escaping of text and attributes, of embedded JSON, its entry links, its
// numbers and its Markdown rendering with the link policy: nothing of a World's text can add
// markup, scripts or requests to the reader.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "src/export/world_reader/reader_context.hpp"

namespace sorvel::exporting::world_reader {

std::string html_escape(std::string_view text);
void append_escaped(std::string& out, std::string_view text);

// "<", ">" and "&" as \u003c, \u003e and \u0026: the JSON keeps its value and cannot end the
// script element that holds it.
std::string escape_script_json(std::string_view json);

// A link to the entry's article when it is included; else the unavailable marker and the issue
// "entryUnavailable".
std::string render_entry_link(ReaderRenderContext& context, const std::string& id,
                              const std::optional<std::string>& text = std::nullopt);

// World Markdown (CommonMark with tables, strikethrough and wiki links) to HTML under the link
// policy: raw HTML shown as text, pictures as the reader's own, external links only when allowed.
std::string render_reader_text(ReaderRenderContext& context, std::string_view text);

// The `day` label with every "{day}" replaced by the day number; the caller escapes it.
std::string format_day_text(std::string_view label, __int128 day);

// The shortest decimal that reads back to the same double, without exponent or a whole number's
// decimal point.
std::string reader_number(double value);

// One loaded picture drawn into a box of an SVG drawing; the picture must be loaded.
std::string render_placed_picture(ReaderRenderContext& context, const std::string& name, double x, double y,
                                  double width, double height, std::string_view fit);

}  // namespace sorvel::exporting::world_reader
