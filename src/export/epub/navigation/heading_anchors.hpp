// The anchors of a chapter's headings and the list of them under the chapter's entry in the
// navigation document; both sides spell an anchor the same way.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/book/book.hpp"

namespace sorvel::exporting {

// The slug of the heading's text; empty when it has no letter or digit, or when it would take a
// name the document gives its notes, index marks or music ("fn-", "en-", "idx-", ...).
std::string heading_anchor(std::string_view text);

// `<ol>` at the indent with one linked line per heading of level at most `levels` + 1, each
// ending with a line end (headings without words left out); nothing when none is left. A
// heading without an anchor gets an empty one ("chapter_1.xhtml#"), which names the document.
void write_subheading_list(std::string& out,
                           const std::vector<std::pair<std::string, std::uint8_t>>& headings, unsigned levels,
                           const std::string& indent, const std::string& file_name);

// The heading of the navigation document: the contents label of the book's language.
std::string navigation_heading(const model::Book& book);

}  // namespace sorvel::exporting
