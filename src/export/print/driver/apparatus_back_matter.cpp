/*
 * Renders citations into a private copy of the book, then adds and strips generated sections at
 * its end around each pass. Appending returns a count that removal needs, so the two calls pair up
 * on the same copy. Both look at the last section's id to keep the book's notes in final place.
 */
#include "src/export/print/driver/apparatus_back_matter.hpp"

#include "src/domain/citations/citation_terms.hpp"
#include "src/export/print/notes/endnote_gathering.hpp"

namespace sorvel::print {

namespace a = sorvel::domain::apparatus;

namespace {

// The book's notes section closes the book, after the bibliography and index.
bool ends_with_book_notes(const std::vector<model::Section>& sections) {
  if (sections.empty()) return false;
  const auto* back = std::get_if<model::BackMatterBlock>(&sections.back());
  return back && back->id == kBookEndnotesSectionId;
}

}  // namespace

std::optional<ApparatusCopy> render_print_apparatus(const model::Book& book, model::ApparatusFile apparatus) {
  if (apparatus.sources.empty() && apparatus.citations.empty() && apparatus.index_marks.empty())
    return std::nullopt;
  const auto& terms = domain::references::localized_citation_terms(book.metadata.language);
  ApparatusCopy copy{book, std::move(apparatus), {}};
  a::render_apparatus(copy.book.sections, copy.apparatus, copy.state, terms);
  // Tested only after rendering, because the render fills the state that says whether the text
  // cites anything.
  if (!copy.state.cited_in_text && copy.apparatus.index_marks.empty() &&
      a::build_bibliography_entries(copy.apparatus, terms).empty()) {
    return std::nullopt;
  }
  return copy;
}

std::size_t append_print_back_matter(ApparatusCopy& copy, const IndexPageMaps& index_page_maps) {
  a::PageLabelMap labels;
  a::PageOrderMap order;
  // A mark absent from a map gets no entry, so empty maps leave both results empty.
  for (const auto& mark : copy.apparatus.index_marks) {
    if (auto label = index_page_maps.labels.find(mark.id); label != index_page_maps.labels.end())
      labels[mark.id] = label->second;
    if (auto page = index_page_maps.page_numbers.find(mark.id); page != index_page_maps.page_numbers.end())
      order[mark.id] = page->second;
  }
  auto& sections = copy.book.sections;
  std::optional<model::Section> notes;
  if (ends_with_book_notes(sections)) {
    notes = std::move(sections.back());
    sections.pop_back();
  }
  // Counted while the notes are off the list, so they never enter the result. With 12 sections
  // ending in notes and two appended: 11, then 13, then 14 with the notes back; removal erases
  // indexes 11 and 12.
  const std::size_t before = sections.size();
  a::append_apparatus_sections(sections, copy.apparatus, copy.state,
                               domain::references::localized_citation_terms(copy.book.metadata.language),
                               labels, order, {});
  const std::size_t appended = sections.size() - before;
  if (notes) sections.push_back(std::move(*notes));
  return appended;
}

void remove_print_back_matter(ApparatusCopy& copy, std::size_t appended) {
  auto& sections = copy.book.sections;
  const auto end = ends_with_book_notes(sections) ? sections.end() - 1 : sections.end();
  // Capped so the erase cannot start before the first section.
  const auto count = static_cast<std::ptrdiff_t>(std::min(appended, static_cast<std::size_t>(end - sections.begin())));
  sections.erase(end - count, end);
}

}  // namespace sorvel::print
