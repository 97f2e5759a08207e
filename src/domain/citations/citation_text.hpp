// In-text citations, in parentheses, and the full footnote of a citation in the note style.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "model/apparatus/apparatus.hpp"
#include "src/domain/citations/citation_terms.hpp"

namespace sorvel::domain::references {

std::string locator_text(const model::Citation& citation);
std::string apa_locator_text(const model::Citation& citation);
std::string locator_or_pages(const model::Source& source, const model::Citation& citation);
std::string append_suffix(std::string text, const model::Citation& citation);
std::string short_title(const model::Source& source, model::CitationStyle style, const CitationTerms& terms);
std::string citation_author_part(const model::Source& source, const std::vector<model::Contributor>& contributors,
                                 std::size_t max_names, std::string_view conjunction, model::CitationStyle style,
                                 const CitationTerms& terms);
std::string note_publication_parenthetical(const model::Source& source, std::string_view kind_word,
                                           const CitationTerms& terms);

// Every style but the note style; the empty text when there is nothing to show.
std::string format_citation(const model::Source& source, const model::Citation& citation,
                            model::CitationStyle style, const CitationTerms& terms);
// The note style's footnote text.
std::string format_note_citation(const model::Source& source, const model::Citation& citation,
                                 const CitationTerms& terms);

}  // namespace sorvel::domain::references
