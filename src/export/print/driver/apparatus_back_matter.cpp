#include "src/export/print/driver/apparatus_back_matter.hpp"

#include "src/domain/citations/citation_terms.hpp"

namespace sorvel::print {

namespace a = sorvel::domain::apparatus;

std::optional<ApparatusCopy> render_print_apparatus(const model::Book& book, model::ApparatusFile apparatus) {
  if (apparatus.sources.empty() && apparatus.citations.empty() && apparatus.index_marks.empty())
    return std::nullopt;
  const auto& terms = domain::references::localized_citation_terms(book.metadata.language);
  ApparatusCopy copy{book, std::move(apparatus), {}};
  a::render_apparatus(copy.book.sections, copy.apparatus, copy.state, terms);
  if (!copy.state.cited_in_text && copy.apparatus.index_marks.empty() &&
      a::build_bibliography_entries(copy.apparatus, terms).empty()) {
    return std::nullopt;
  }
  return copy;
}

std::size_t append_print_back_matter(ApparatusCopy& copy, const std::optional<PageFacts>& known) {
  a::PageLabelMap labels;
  a::PageOrderMap order;
  if (known) {
    for (const auto& mark : copy.apparatus.index_marks) {
      const std::string anchor = index_mark_anchor(mark.id);
      if (auto label = known->anchor_labels.find(anchor); label != known->anchor_labels.end())
        labels[mark.id] = label->second;
      if (auto page = known->anchor_pages.find(anchor); page != known->anchor_pages.end())
        order[mark.id] = page->second;
    }
  }
  const std::size_t before = copy.book.sections.size();
  a::append_apparatus_sections(copy.book.sections, copy.apparatus, copy.state,
                               domain::references::localized_citation_terms(copy.book.metadata.language),
                               labels, order, {});
  return copy.book.sections.size() - before;
}

void remove_print_back_matter(ApparatusCopy& copy, std::size_t appended) {
  auto& sections = copy.book.sections;
  sections.erase(sections.end() - static_cast<std::ptrdiff_t>(std::min(appended, sections.size())), sections.end());
}

}  // namespace sorvel::print
