// The reader's only escaping of text and attributes, of embedded JSON, its entry links, its
// numbers and its Markdown rendering with the link policy: nothing of a World's text can add
// markup, scripts or requests to the reader.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// One event of a parsed World text: a block or span opened or closed, a piece of text, or (after
// the reader's rewriting) raw HTML written unchanged. `type` is the parser's block, span or text
// type; `text` holds the text, or a link's or picture's destination, or a wiki link's target.
struct MarkdownEvent {
  enum class Kind : std::uint8_t { enter_block, leave_block, enter_span, leave_span, text, raw_html };
  Kind kind = Kind::text;
  int type = 0;
  std::string text;
  unsigned number = 0;    // a heading's level, a list's start, a table cell's alignment
  bool own_text = false;  // a wiki link written [[target|text]]
};
struct MarkdownEventStream {
  std::vector<MarkdownEvent> events;
  std::size_t next = 0;  // the first event not yet consumed
};

// The events of a World text in the reader's Markdown dialect.
MarkdownEventStream parse_reader_markdown(std::string_view text);

// Consumes the events up to the end of the link or picture of `kind` just opened (that end
// included) and gives its plain text: text and inline code as they are, a line break as a space,
// every formatting dropped.
std::string collect_link_text(MarkdownEventStream& stream, int kind);

// The `day` label with every "{day}" replaced by the day number; the caller escapes it.
std::string format_day_text(std::string_view label, __int128 day);

// One loaded picture drawn into a box of an SVG drawing; the picture must be loaded.
std::string render_placed_picture(ReaderRenderContext& context, const std::string& name, double x, double y,
                                  double width, double height, std::string_view fit);

}  // namespace sorvel::exporting::world_reader
