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

bool source_keys_before(std::string_view key_a, std::string_view id_a, std::string_view key_b,
                        std::string_view id_b) {
  if (key_a != key_b) return key_a < key_b;
  return id_a < id_b;
}

bool source_sorts_before(const model::Source& a, const model::Source& b) {
  return source_keys_before(source_sort_key(a), a.id, source_sort_key(b), b.id);
}

}  // namespace sorvel::domain::references
