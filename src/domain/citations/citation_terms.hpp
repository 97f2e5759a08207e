// The localized words of citation formatting: one constant set per language, chosen from the
// book's language tag, and edition ordinals in each language's form.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace sorvel::domain::references {

enum class OrdinalForm { English, Period, French, FeminineWithPeriod, Feminine };

struct CitationTerms {
  std::string_view language;
  std::string_view et_al;
  std::string_view open_quote;
  std::string_view close_quote;
  std::string_view edition_abbreviation;
  std::array<std::string_view, 12> months;
  OrdinalForm ordinal_form;
  bool day_before_month;
  bool period_after_day;
  bool punctuation_inside_quotes;
};

// English for an empty, unknown or malformed tag; "nb", "nn" and "no" share the Norwegian set.
const CitationTerms& localized_citation_terms(std::string_view language_tag);

std::string format_ordinal(OrdinalForm form, std::uint32_t n);

}  // namespace sorvel::domain::references
