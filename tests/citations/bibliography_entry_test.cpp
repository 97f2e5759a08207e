// Bibliography entries of a book and a journal article in each of the six styles, and the
// lead-name, missing-year and empty cases.
#include "src/domain/citations/bibliography_entry.hpp"

#include <gtest/gtest.h>

namespace sorvel::domain::references {
namespace {

using model::CitationStyle;

// The third member stays empty, so the formatter has to build the printed name from the two parts,
// inverted ("Doe, Jane") or cut to initials ("Doe J") as the style asks.
model::Contributor person(const char* family, const char* given) { return {family, given, std::nullopt}; }

// Two authors make each style show how it joins names: APA with an ampersand, Vancouver with a
// bare comma. The edition is the plain number "2"; styles that print it must make "2nd ed." of it,
// while Harvard and Vancouver leave it out.
model::Source book() {
  model::Source s;
  s.kind = model::SourceKind::Book;
  s.title = "The Long Road";
  s.authors = {person("Doe", "Jane"), person("Roe", "John")};
  s.edition = "2";
  s.place = "Chicago";
  s.publisher = "Example Press";
  s.issued_year = 2020;
  return s;
}

// The page range is stored with an ASCII hyphen. Five styles turn it into an en dash and Vancouver
// keeps the hyphen, so the conversion belongs to the style and not to the source.
model::Source article() {
  model::Source s;
  s.kind = model::SourceKind::ArticleJournal;
  s.title = "On Roads";
  s.authors = {person("Doe", "Jane")};
  s.container_title = "Journal of Examples";
  s.volume = "12";
  s.issue = "3";
  s.pages = "45-67";
  s.issued_year = 2019;
  return s;
}

// The result still carries the {i} and {/i} markers, so the expectations also pin what is italic.
// Vancouver has none.
std::string entry(const model::Source& s, CitationStyle style) {
  return format_reference_body(s, style, localized_citation_terms("en"));
}

TEST(BibliographyEntry, BookAndArticleInEachStyle) {
  const std::tuple<CitationStyle, const char*, const char*> cases[] = {
      {CitationStyle::ChicagoNote, "Doe, Jane, and John Roe. {i}The Long Road{/i}. 2nd ed. Chicago: Example Press, 2020.",
       "Doe, Jane. \u201COn Roads.\u201D {i}Journal of Examples{/i} 12, no. 3 (2019): 45\u201367."},
      {CitationStyle::ChicagoAuthorDate,
       "Doe, Jane, and John Roe. 2020. {i}The Long Road{/i}. 2nd ed. Chicago: Example Press.",
       "Doe, Jane. 2019. \u201COn Roads.\u201D {i}Journal of Examples{/i} 12 (3): 45\u201367."},
      {CitationStyle::Apa, "Doe, J., & Roe, J. (2020). {i}The Long Road{/i} (2nd ed.). Example Press.",
       "Doe, J. (2019). On Roads. {i}Journal of Examples{/i}, {i}12{/i}(3), 45\u201367."},
      {CitationStyle::Mla, "Doe, Jane, and John Roe. {i}The Long Road{/i}. 2nd ed., Example Press, 2020.",
       "Doe, Jane. \u201COn Roads.\u201D {i}Journal of Examples{/i}, vol. 12, no. 3, 2019, pp. 45\u201367."},
      {CitationStyle::Harvard, "Doe, J. and Roe, J. (2020) {i}The Long Road{/i}. Chicago: Example Press.",
       "Doe, J. (2019) \u201COn Roads,\u201D {i}Journal of Examples{/i}, 12(3), pp. 45\u201367."},
      {CitationStyle::Vancouver, "Doe J, Roe J. The Long Road. Chicago: Example Press; 2020.",
       "Doe J. On Roads. Journal of Examples. 2019;12(3):45-67."},
  };
  for (const auto& [style, book_entry, article_entry] : cases) {
    EXPECT_EQ(entry(book(), style), book_entry);
    EXPECT_EQ(entry(article(), style), article_entry);
  }
}

TEST(BibliographyEntry, LeadNamesMissingYearAndEmptySources) {
  model::Source titled;
  titled.title = "The Long Road";
  titled.issued_year = 2020;
  // With no author or editor the title takes the lead place and the year follows it, instead of
  // the year standing first.
  EXPECT_EQ(entry(titled, CitationStyle::Apa), "{i}The Long Road{/i}. (2020).");

  model::Source edited;
  edited.editors = {person("Doe", "Jane")};
  edited.issued_year = 2020;
  // An editor leads when there is no author, with a role mark worded by the style. The source has
  // no title, so only the start of each entry is pinned.
  EXPECT_TRUE(entry(edited, CitationStyle::Apa).starts_with("Doe, J. (Ed.). (2020)."));
  EXPECT_TRUE(entry(edited, CitationStyle::ChicagoNote).starts_with("Doe, Jane, ed."));
  EXPECT_TRUE(entry(edited, CitationStyle::Mla).starts_with("Doe, Jane, editor."));

  model::Source undated = book();
  // The year is optional; clearing it is what makes a work undated, and the place of "n.d." then
  // follows the place of the year in each style.
  undated.issued_year.reset();
  EXPECT_NE(entry(undated, CitationStyle::Apa).find("(n.d.)"), std::string::npos);
  EXPECT_NE(entry(undated, CitationStyle::Harvard).find("(n.d.)"), std::string::npos);
  EXPECT_NE(entry(undated, CitationStyle::Vancouver).find("; n.d."), std::string::npos);
  EXPECT_NE(entry(undated, CitationStyle::ChicagoAuthorDate).find(". n.d. "), std::string::npos);
  // These two styles drop a missing year without a substitute, so finding nothing is the expected
  // result.
  EXPECT_EQ(entry(undated, CitationStyle::Mla).find("n.d."), std::string::npos);
  EXPECT_EQ(entry(undated, CitationStyle::ChicagoNote).find("n.d."), std::string::npos);

  model::Source linked = book();
  linked.doi = "10.1000/182";
  // A bare DOI is printed as a full link and comes last, with no period after it, since a period
  // would read as part of the link.
  EXPECT_TRUE(entry(linked, CitationStyle::Apa).ends_with("Example Press. https://doi.org/10.1000/182"));

  // The last word is a link even when it holds letters whose bytes look like U+0085 or U+00A0.
  const std::pair<const char*, const char*> links[] = {
      {"https://fr.example.org/voil\u00e0", "{i}Page{/i}. (n.d.). https://fr.example.org/voil\u00e0"},
      {"https://example.org/\u00c5s", "{i}Page{/i}. (n.d.). https://example.org/\u00c5s"},
      {"https://ru.example.org/\u0445", "{i}Page{/i}. (n.d.). https://ru.example.org/\u0445"},
  };
  // In UTF-8 the three letters are the bytes C3 A0, C3 85 and D1 85. Code that tests single bytes
  // for blanks would split the link there, take the wrong last word and add a period after it.
  for (const auto& [url, expected] : links) {
    model::Source page;
    page.kind = model::SourceKind::Webpage;
    page.title = "Page";
    page.url = url;
    EXPECT_EQ(entry(page, CitationStyle::Apa), expected);
  }

  for (CitationStyle style : {CitationStyle::ChicagoNote, CitationStyle::ChicagoAuthorDate, CitationStyle::Apa,
                              CitationStyle::Mla, CitationStyle::Harvard, CitationStyle::Vancouver}) {
    // A source with nothing to print must give an empty string in each style, so the "n.d." that
    // an undated book gets must not appear here on its own.
    EXPECT_EQ(entry(model::Source{}, style), "");
  }
}

}  // namespace
}  // namespace sorvel::domain::references
