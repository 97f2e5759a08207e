#include "src/domain/layout/hyphenation/exception_xhtml.hpp"

#include <algorithm>

#include "src/domain/layout/hyphenation/exception_words.hpp"
#include "src/domain/layout/hyphenation/unicode_text.hpp"

namespace sorvel::domain {

std::string wrap_exception_words_xhtml(const std::vector<std::string>& item_texts, std::string_view prefix,
                                       const std::vector<std::string>& exceptions,
                                       const InlineItemRenderer& render) {
  std::string out;
  if (exceptions.empty()) {
    for (std::size_t i = 0; i < item_texts.size(); ++i) out += render(i, item_texts[i]);
    return out;
  }
  std::string full(prefix);
  std::vector<TextRange> items;
  for (const auto& text : item_texts) {
    items.push_back({full.size(), full.size() + text.size()});
    full += text;
  }
  std::vector<TextRange> matches;
  for (auto word : words_of(full)) {
    if (!contains_exception_word(std::string_view(full).substr(word.begin, word.end - word.begin),
                                 exceptions))
      continue;
    TextRange range{std::max(word.begin, prefix.size()), word.end};
    if (range.begin < range.end) matches.push_back(range);
  }
  std::vector<std::size_t> bounds{prefix.size(), full.size()};
  for (auto m : matches) {
    bounds.push_back(m.begin);
    bounds.push_back(m.end);
  }
  std::sort(bounds.begin(), bounds.end());
  bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());
  for (std::size_t k = 0; k + 1 < bounds.size(); ++k) {
    std::size_t x = bounds[k], y = bounds[k + 1];
    bool covered =
        std::any_of(matches.begin(), matches.end(), [&](TextRange m) { return m.begin <= x && y <= m.end; });
    if (covered)
      out += "<span class=\"keep-word\" style=\"hyphens:none;-webkit-hyphens:none;white-space:nowrap\">";
    for (std::size_t i = 0; i < items.size(); ++i) {
      std::size_t from = std::max(x, items[i].begin), to = std::min(y, items[i].end);
      if (from < to) out += render(i, std::string_view(full).substr(from, to - from));
    }
    if (covered) out += "</span>";
  }
  return out;
}

}  // namespace sorvel::domain
