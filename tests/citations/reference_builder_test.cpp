// Joining reference pieces with clean punctuation, and the shared field formatters.
#include "src/domain/citations/reference_builder.hpp"

#include <gtest/gtest.h>

namespace sorvel::domain::references {
namespace {

const CitationTerms& en() { return localized_citation_terms("en"); }
const CitationTerms& de() { return localized_citation_terms("de"); }

std::string built(const CitationTerms& terms, std::initializer_list<std::pair<const char*, const char*>> pieces,
                  bool finished = false) {
  ReferenceBuilder b(terms);
  for (const auto& [separator, part] : pieces) b.push(separator, part);
  return finished ? b.finish() : b.text();
}

TEST(ReferenceBuilder, PunctuationStaysClean) {
  EXPECT_EQ(built(en(), {{"", "Title."}, {". ", "Next"}}), "Title. Next");
  EXPECT_EQ(built(en(), {{"", "Why?"}, {". ", "Next"}}), "Why? Next");
  EXPECT_EQ(built(en(), {{"", "Title"}, {". ", "   "}}), "Title");
  EXPECT_EQ(built(en(), {{"", "Title"}, {". ", " Next "}}), "Title. Next");
  EXPECT_EQ(built(en(), {{"", "\u201CTitle\u201D"}, {", ", "Journal"}}), "\u201CTitle,\u201D Journal");
  EXPECT_EQ(built(de(), {{"", "\u201ETitle\u201C"}, {", ", "Journal"}}), "\u201ETitle\u201C, Journal");
  EXPECT_EQ(built(en(), {{"", "{i}Why?{/i}"}, {". ", "Next"}}), "{i}Why?{/i} Next");

  EXPECT_EQ(built(en(), {{"", "\u201CTitle\u201D"}}, true), "\u201CTitle.\u201D");
  EXPECT_EQ(built(en(), {{"", "{i}Title{/i}"}}, true), "{i}Title{/i}.");
  EXPECT_EQ(built(en(), {{"", "Title?"}}, true), "Title?");
  EXPECT_EQ(built(de(), {{"", "\u201ETitle\u201C"}}, true), "\u201ETitle\u201C.");
  EXPECT_EQ(built(en(), {}, true), "");

  EXPECT_EQ(styled_title("  T ", true, en()), "{i}T{/i}");
  EXPECT_EQ(styled_title("T", false, de()), "\u201ET\u201C");
  EXPECT_EQ(styled_title(" ", false, de()), "");
}

TEST(ReferenceFields, Dates) {
  EXPECT_EQ(format_date(2020, 1, 5, en(), false), "January 5, 2020");
  EXPECT_EQ(format_date(2020, 1, 5, en(), true), "5 Jan. 2020");
  EXPECT_EQ(format_date(2020, 1, 5, de(), false), "5. Januar 2020");
  EXPECT_EQ(format_date(2020, 1, 5, localized_citation_terms("fr"), false), "5 janvier 2020");
  EXPECT_EQ(format_date(2020, 13, 5, en(), false), "2020");
  EXPECT_EQ(format_date(2020, std::nullopt, 5, en(), false), "2020");
  EXPECT_EQ(format_date(2020, 9, std::nullopt, en(), true), "Sept. 2020");
  EXPECT_EQ(format_date(std::nullopt, 3, 7, en(), false), "March 7");
  EXPECT_EQ(format_date(std::nullopt, std::nullopt, 7, en(), false), "");

  const auto accessed = [](const char* text) {
    model::Source s;
    s.accessed = text;
    return format_accessed_date(s, false, en());
  };
  EXPECT_EQ(accessed("2024-03-07T10:00:00Z"), "March 7, 2024");
  EXPECT_EQ(accessed("2024-13-40"), "2024");
  EXPECT_EQ(accessed(" last spring "), "last spring");
  EXPECT_EQ(accessed("+"), "+");
  EXPECT_EQ(accessed("2024-3 noon"), "March 2024");
  EXPECT_EQ(accessed(" "), "");
}

TEST(ReferenceFields, EditionsLinksPagesAndPublishers) {
  EXPECT_EQ(format_edition("2", en()), "2nd ed.");
  EXPECT_EQ(format_edition("2", de()), "2. Aufl.");
  EXPECT_EQ(format_edition("1", localized_citation_terms("fr")), "1er \u00E9d.");
  EXPECT_EQ(format_edition("3", localized_citation_terms("es")), "3.\u00AA ed.");
  EXPECT_EQ(format_edition("2", localized_citation_terms("it")), "2\u00AA ed.");
  EXPECT_EQ(format_edition("Second edition", en()), "Second edition");
  EXPECT_EQ(format_edition("Rev.", en()), "Rev. ed.");
  EXPECT_EQ(format_edition(std::nullopt, en()), "");

  model::Source s;
  s.url = " https://example.org/x ";
  EXPECT_EQ(source_link(s), "https://example.org/x");
  s.doi = "   ";
  EXPECT_EQ(source_link(s), "https://example.org/x");
  s.doi = "10.1000/182";
  EXPECT_EQ(source_link(s), "https://doi.org/10.1000/182");
  s.doi = "https://doi.org/10.1000/183";
  EXPECT_EQ(source_link(s), "https://doi.org/10.1000/183");

  EXPECT_EQ(normalize_page_range("12-15, 20\u201022"), "12\u201315, 20\u201322");
  for (const char* unchanged : {"A-1", "12 - 15", "-5"}) EXPECT_EQ(normalize_page_range(unchanged), unchanged);
  EXPECT_EQ(pages_with_label(" 12-15 "), "pp. 12\u201315");
  EXPECT_EQ(pages_with_label("3, 7"), "pp. 3, 7");
  EXPECT_EQ(pages_with_label("12"), "p. 12");
  EXPECT_EQ(harvard_pages_with_label("3, 7"), "p. 3, 7");
  EXPECT_EQ(harvard_pages_with_label("A-1"), "pp. A-1");

  model::Source book;
  book.place = "Chicago";
  book.publisher = "Example Press";
  book.issued_year = 2020;
  EXPECT_EQ(publication_facts(book, false, en()), "Chicago: Example Press, 2020");
  EXPECT_EQ(publication_facts(book, true, en()), "Chicago: Example Press");
  book.place = "Chicago:";
  EXPECT_EQ(publication_facts(book, true, en()), "Chicago: Example Press");
  EXPECT_EQ(place_and_publisher(book), "Chicago:: Example Press");
  book.place.reset();
  EXPECT_EQ(place_and_publisher(book), "Example Press");
  EXPECT_EQ(year_text(model::Source{}), "n.d.");
}

}  // namespace
}  // namespace sorvel::domain::references
