// The book's exception words in EPUB: each matching word wrapped in a span that reading
// systems neither hyphenate nor break.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvel::domain {

// Renders inline item `index` with `text` in place of its own (a piece of it, or all of it).
using InlineItemRenderer = std::function<std::string(std::size_t index, std::string_view text)>;

// The paragraph's inline items rendered in order, with every word that matches an exception
// wrapped in a keep-word span. The prefix (the letters a drop capital took) counts for matching
// only and is not rendered. With no exceptions the output is exactly the plain rendering.
std::string wrap_exception_words_xhtml(const std::vector<std::string>& item_texts, std::string_view prefix,
                                       const std::vector<std::string>& exceptions,
                                       const InlineItemRenderer& render);

}  // namespace sorvel::domain
