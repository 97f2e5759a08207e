// Assembling reference texts from pieces with clean punctuation, the "{i}"/"{/i}" italic markers,
// and the formatters of single source fields that several styles share.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "model/apparatus/apparatus.hpp"
#include "src/domain/citations/citation_terms.hpp"

namespace sorvel::domain::references {

// The last character that is not a marker, a closing quote or the white space before them.
std::optional<char32_t> last_significant_char(std::string_view text, std::string_view close_quote);

class ReferenceBuilder {
 public:
  explicit ReferenceBuilder(const CitationTerms& terms) : terms_(&terms) {}
  // A blank part adds nothing, not even its separator; a separator's leading punctuation that
  // the text already ends with is not written twice.
  void push(std::string_view separator, std::string_view part);
  // Ends the text with a period unless it already ends with one, "?" or "!".
  std::string finish() const;
  // The text so far, as a fragment inside a longer text.
  const std::string& text() const { return text_; }

 private:
  const CitationTerms* terms_;
  std::string text_;
};

// `finish` on a text assembled by other means: taken as it is, not trimmed as a part would be.
std::string finish_reference_text(std::string_view text, const CitationTerms& terms);

std::string styled_title(std::string_view text, bool italic, const CitationTerms& terms);
std::string italicize(std::string_view text);
std::optional<std::string> trimmed_field(const std::optional<std::string>& text);
std::string year_text(const model::Source& source);
std::string format_date(std::optional<std::int32_t> year, std::optional<std::uint32_t> month,
                        std::optional<std::uint32_t> day, const CitationTerms& terms, bool short_month_form);
std::string format_accessed_date(const model::Source& source, bool short_month_form, const CitationTerms& terms);
std::string format_edition(const std::optional<std::string>& edition, const CitationTerms& terms);
std::string source_link(const model::Source& source);
std::string normalize_page_range(std::string_view text);
std::string pages_with_label(const std::optional<std::string>& pages);
std::string harvard_pages_with_label(const std::optional<std::string>& pages);
std::string publication_facts(const model::Source& source, bool omit_year, const CitationTerms& terms);
std::string place_and_publisher(const model::Source& source);

}  // namespace sorvel::domain::references
