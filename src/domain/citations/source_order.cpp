// Bibliography order.
#include "src/domain/citations/source_order.hpp"

#include "src/domain/citations/reference_text.hpp"

namespace sorvel::domain::references {

std::string source_sort_key(const model::Source& source) {
  const model::Contributor* first = !source.authors.empty()   ? &source.authors.front()
                                    : !source.editors.empty() ? &source.editors.front()
                                                              : nullptr;
  if (first) {
    const std::string& name = first->literal  ? *first->literal
                              : first->family ? *first->family
                              : first->given  ? *first->given
                                              : std::string();
    if (!name.empty()) return lowercase(name);
  }
  std::string title = lowercase(source.title);
  for (std::string_view article : {"a ", "an ", "the "}) {
    if (title.rfind(article, 0) == 0) return title.substr(article.size());
  }
  return title;
}

bool source_sorts_before(const model::Source& a, const model::Source& b) {
  const std::string ka = source_sort_key(a);
  const std::string kb = source_sort_key(b);
  if (ka != kb) return ka < kb;
  return a.id < b.id;
}

}  // namespace sorvel::domain::references
