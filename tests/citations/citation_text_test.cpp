// In-text citations in the five parenthetical styles and footnotes in the note style.
#include "src/domain/citations/citation_text.hpp"

#include <gtest/gtest.h>

namespace sorvel::domain::references {
namespace {

using model::CitationStyle;

model::Contributor person(const char* family, const char* given) { return {family, given, std::nullopt}; }

// The kind is left at its default, and the title is still expected in italics as for a book.
model::Source book() {
  model::Source s;
  s.title = "The Long Road";
  s.authors = {person("Doe", "Jane"), person("Roe", "John")};
  s.edition = "2";
  s.place = "Chicago";
  s.publisher = "Example Press";
  s.issued_year = 2020;
  return s;
}

model::Citation at(const char* locator) {
  model::Citation c;
  // An empty string leaves the locator unset instead of storing an empty one. The pointer is read
  // here, so it must not be null.
  if (*locator) c.locator = locator;
  return c;
}

std::string cite(const model::Source& s, const model::Citation& c, CitationStyle style) {
  return format_citation(s, c, style, localized_citation_terms("en"));
}

TEST(InTextCitation, EachStyleWithLocatorsPrefixesAndSuffixes) {
  // APA adds the page label itself, "pp." for a range, and turns the hyphen into an en dash; the
  // other styles here print the bare number.
  EXPECT_EQ(cite(book(), at("23-25"), CitationStyle::Apa), "(Doe & Roe, 2020, pp. 23\u201325)");
  model::Citation hidden = at("23-25");
  hidden.suppress_author = true;
  EXPECT_EQ(cite(book(), hidden, CitationStyle::Apa), "(2020, pp. 23\u201325)");
  EXPECT_EQ(cite(book(), at("23"), CitationStyle::Mla), "(Doe and Roe 23)");
  model::Citation bare;
  bare.suppress_author = true;
  // MLA prints no year, so a hidden author without a locator leaves nothing. The result must be
  // empty, not a pair of empty brackets.
  EXPECT_EQ(cite(book(), bare, CitationStyle::Mla), "");

  model::Citation chapter = at("3");
  chapter.locator_label = "chap.";
  // These three styles share one in-text form. A label set on the citation is printed before the
  // locator, which otherwise stands alone.
  for (CitationStyle style : {CitationStyle::ChicagoAuthorDate, CitationStyle::Harvard, CitationStyle::Vancouver}) {
    EXPECT_EQ(cite(book(), at("23"), style), "(Doe and Roe 2020, 23)");
    EXPECT_EQ(cite(book(), chapter, style), "(Doe and Roe 2020, chap. 3)");
  }

  model::Citation framed = at("23");
  // The blanks around the prefix are trimmed and one is put back before the names.
  framed.prefix = " see ";
  framed.suffix = "emphasis added";
  EXPECT_EQ(cite(book(), framed, CitationStyle::ChicagoAuthorDate), "(see Doe and Roe 2020, 23, emphasis added)");
  // A suffix that opens with its own punctuation is attached directly; the plain one above gets a
  // comma and a blank.
  framed.suffix = "; cf. chap. 2";
  EXPECT_EQ(cite(book(), framed, CitationStyle::ChicagoAuthorDate), "(see Doe and Roe 2020, 23; cf. chap. 2)");
}

TEST(InTextCitation, NameCountsTitlesAndMissingYears) {
  // The limit for "et al." depends on the style: APA and MLA shorten at three authors, while
  // Chicago author-date names three and shortens at four.
  model::Source three = book();
  three.authors.push_back(person("Poe", "Ann"));
  EXPECT_EQ(cite(three, at(""), CitationStyle::Apa), "(Doe et al., 2020)");
  EXPECT_EQ(cite(three, at(""), CitationStyle::Mla), "(Doe et al.)");
  EXPECT_EQ(cite(three, at(""), CitationStyle::ChicagoAuthorDate), "(Doe, Roe, and Poe 2020)");
  three.authors.push_back(person("Moe", "Al"));
  EXPECT_EQ(cite(three, at(""), CitationStyle::ChicagoAuthorDate), "(Doe et al. 2020)");

  model::Source anonymous;
  // Without names a short title stands in: it is cut at the colon and loses its leading article,
  // leaving "Long Road".
  anonymous.title = "The Long Road: A History";
  anonymous.issued_year = 2020;
  EXPECT_EQ(cite(anonymous, at(""), CitationStyle::ChicagoAuthorDate), "({i}Long Road{/i} 2020)");
  // Here the article is the whole title, so it has to stay or the citation would have no lead.
  anonymous.title = "The";
  EXPECT_EQ(cite(anonymous, at(""), CitationStyle::ChicagoAuthorDate), "({i}The{/i} 2020)");
  // After the article is dropped, four words are kept and "Again" is cut. An article's title goes
  // in quotation marks, with the APA comma inside them.
  anonymous.title = "The Very Long Road Home Again";
  anonymous.kind = model::SourceKind::ArticleJournal;
  EXPECT_EQ(cite(anonymous, at(""), CitationStyle::Apa), "(\u201CVery Long Road Home,\u201D 2020)");

  model::Source undated = book();
  undated.issued_year.reset();
  EXPECT_EQ(cite(undated, at(""), CitationStyle::ChicagoAuthorDate), "(Doe and Roe n.d.)");
  EXPECT_EQ(cite(undated, at(""), CitationStyle::Apa), "(Doe & Roe, n.d.)");
}

// Notes give names in natural order and separate parts with commas, where the bibliography inverts
// the first name and uses periods.
TEST(NoteCitation, BookArticleAndPrefix) {
  const CitationTerms& en = localized_citation_terms("en");
  EXPECT_EQ(format_note_citation(book(), at("23"), en),
            "Jane Doe and John Roe, {i}The Long Road{/i}, 2nd ed. (Chicago: Example Press, 2020), 23.");

  model::Source article;
  article.kind = model::SourceKind::ArticleJournal;
  article.title = "On Roads";
  article.authors = {person("Doe", "Jane")};
  article.container_title = "Journal of Examples";
  article.volume = "12";
  article.issue = "3";
  article.issued_year = 2019;
  // For a journal article the cited page follows a colon after the year; a book's follows a comma
  // after the bracket.
  EXPECT_EQ(format_note_citation(article, at("50"), en),
            "Jane Doe, \u201COn Roads,\u201D {i}Journal of Examples{/i} 12, no. 3 (2019): 50.");

  model::Citation see = at("23");
  see.prefix = "See";
  see.suffix = "emphasis added";
  EXPECT_EQ(format_note_citation(book(), see, en),
            "See Jane Doe and John Roe, {i}The Long Road{/i}, 2nd ed. (Chicago: Example Press, 2020), 23, "
            "emphasis added.");

  model::Source web;
  web.kind = model::SourceKind::Webpage;
  web.title = "Roads";
  web.url = "https://example.org";
  // The locator 9 does not appear in a web page's note, and the closing period does follow the
  // link.
  EXPECT_EQ(format_note_citation(web, at("9"), en), "\u201CRoads,\u201D https://example.org.");
  // An empty source must not leave a lone closing period.
  EXPECT_EQ(format_note_citation(model::Source{}, model::Citation{}, en), "");

  // The closing period goes on the note as it stands once its own periods are cut: a blank the
  // locator held before them stays.
  EXPECT_EQ(format_note_citation(book(), at("23 ."), en),
            "Jane Doe and John Roe, {i}The Long Road{/i}, 2nd ed. (Chicago: Example Press, 2020), 23 .");
}

}  // namespace
}  // namespace sorvel::domain::references
