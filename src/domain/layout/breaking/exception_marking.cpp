#include "src/domain/layout/breaking/total_fit.hpp"
#include "src/domain/layout/hyphenation/exception_words.hpp"

namespace sorvel::domain {

void mark_exception_words(const Hyphenator& hyphenator, std::vector<StyledSpan>& spans,
                          std::string_view prefix) {
  if (hyphenator.exception_words.empty() || spans.empty()) return;
  std::size_t i = 0;
  bool first = true;
  while (i < spans.size()) {
    std::size_t end = i;
    while (end + 1 < spans.size() && !spans[end].space_after) ++end;
    std::string word = first ? std::string(prefix) : std::string();
    for (std::size_t k = i; k <= end; ++k) word += spans[k].text;
    if (contains_exception_word(word, hyphenator.exception_words)) {
      for (std::size_t k = i; k <= end; ++k) spans[k].keep_whole = true;
    }
    first = false;
    i = end + 1;
  }
}

}  // namespace sorvel::domain
