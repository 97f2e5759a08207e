// Citation terms by language, ordinals, the name forms of each style and name lists.
#include "src/domain/citations/name_forms.hpp"

#include <gtest/gtest.h>

#include <array>
#include <tuple>

namespace sorvel::domain::references {
namespace {

model::Contributor person(std::optional<std::string> family, std::optional<std::string> given,
                          std::optional<std::string> literal = std::nullopt) {
  return {std::move(family), std::move(given), std::move(literal)};
}

TEST(CitationTerms, LanguageTagsChooseTheirRow) {
  const std::pair<const char*, const char*> cases[] = {
      {"fr-CA", "fr"}, {"FR", "fr"}, {"  pt_BR ", "pt"}, {"fra", "en"}, {"zh", "en"},
      {"", "en"},      {"e", "en"},  {"no-NO", "nb"},    {"nn", "nb"},  {"de-AT", "de"}};
  for (const auto& [tag, language] : cases) EXPECT_EQ(localized_citation_terms(tag).language, language) << tag;

  const CitationTerms& fr = localized_citation_terms("fr");
  EXPECT_EQ(fr.open_quote, "\u00AB\u202F");
  EXPECT_EQ(fr.close_quote, "\u202F\u00BB");
  // The Czech months are written in the genitive, as a date reads ("5. června 2020").
  const std::array<std::string_view, 12> czech = {"ledna",  "února",  "března",    "dubna",
                                                  "května", "června", "července",  "srpna",
                                                  "září",   "října",  "listopadu", "prosince"};
  EXPECT_EQ(localized_citation_terms("cs").months, czech);
  EXPECT_EQ(localized_citation_terms("de").et_al, "u. a.");
  EXPECT_TRUE(localized_citation_terms("en").punctuation_inside_quotes);
  EXPECT_FALSE(localized_citation_terms("da").punctuation_inside_quotes);
  EXPECT_TRUE(localized_citation_terms("da").period_after_day);
}

TEST(CitationTerms, Ordinals) {
  const std::pair<std::uint32_t, const char*> english[] = {{1, "1st"},   {2, "2nd"},   {3, "3rd"},  {4, "4th"},
                                                           {11, "11th"}, {12, "12th"}, {13, "13th"}, {21, "21st"},
                                                           {111, "111th"}, {112, "112th"}, {22, "22nd"}};
  for (const auto& [n, text] : english) EXPECT_EQ(format_ordinal(OrdinalForm::English, n), text);
  EXPECT_EQ(format_ordinal(OrdinalForm::French, 1), "1er");
  EXPECT_EQ(format_ordinal(OrdinalForm::French, 2), "2e");
  EXPECT_EQ(format_ordinal(OrdinalForm::Period, 2), "2.");
  EXPECT_EQ(format_ordinal(OrdinalForm::FeminineWithPeriod, 2), "2.\u00AA");
  EXPECT_EQ(format_ordinal(OrdinalForm::Feminine, 2), "2\u00AA");
}

TEST(NameForms, EachFormOverTheEdgeCases) {
  struct Case {
    model::Contributor c;
    const char *natural, *inverted, *short_, *apa, *apa_first, *harvard, *vancouver;
  };
  const Case cases[] = {
      {person("Sartre", "Jean-Paul Marie"), "Jean-Paul Marie Sartre", "Sartre, Jean-Paul Marie", "Sartre",
       "Sartre, J.-P. M.", "J.-P. M. Sartre", "Sartre, J.P.M.", "Sartre JPM"},
      {person("Sartre", "jean-paul"), "jean-paul Sartre", "Sartre, jean-paul", "Sartre", "Sartre, J.-P.",
       "J.-P. Sartre", "Sartre, J.P.", "Sartre JP"},
      {person("X", "Y", "World Health Organization"), "World Health Organization", "World Health Organization",
       "World Health Organization", "World Health Organization", "World Health Organization",
       "World Health Organization", "World Health Organization"},
      // Each non-empty piece between hyphens gives one initial: ab--cd ef is A.-C. E.
      {person("F", "ab--cd ef"), "ab--cd ef F", "F, ab--cd ef", "F", "F, A.-C. E.", "A.-C. E. F", "F, A.C.E.",
       "F ACE"},
      {person("Doe", ""), "Doe", "Doe", "Doe", "Doe", "Doe", "Doe", "Doe"},
      {person(std::nullopt, "Plato"), "Plato", "Plato", "Plato", "P.", "P.", "Plato", "Plato"},
      {person(std::nullopt, std::nullopt), "", "", "", "", "", "", ""},
      // A literal with a comma is cut like a family name in the two initial forms.
      {person(std::nullopt, std::nullopt, "Acme, Inc"), "Acme, Inc", "Acme, Inc", "Acme, Inc", "Acme, Inc",
       "Inc Acme", "Acme, I.", "Acme I"},
      // Full upper-case mapping: one letter may give two.
      {person("Stra\u00DFe", "\u00DFabine"), "\u00DFabine Stra\u00DFe", "Stra\u00DFe, \u00DFabine", "Stra\u00DFe",
       "Stra\u00DFe, SS.", "SS. Stra\u00DFe", "Stra\u00DFe, SS.", "Stra\u00DFe SS"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.natural);
    EXPECT_EQ(natural_name(k.c), k.natural);
    EXPECT_EQ(inverted_name(k.c), k.inverted);
    EXPECT_EQ(short_name(k.c), k.short_);
    EXPECT_EQ(apa_name(k.c), k.apa);
    EXPECT_EQ(contributor_name_given_first(k.c), k.apa_first);
    EXPECT_EQ(harvard_name(k.c), k.harvard);
    EXPECT_EQ(vancouver_name(k.c), k.vancouver);
  }
}

// The initials the Harvard and Vancouver forms write: pieces at white space and hyphens, each
// first character upper-cased in full (ß gives SS).
TEST(NameForms, DottedAndBareInitials) {
  const std::tuple<const char*, const char*, const char*> cases[] = {
      {"Jean-Paul Marie", "J.P.M.", "JPM"}, {" ann\u00a0--bo ", "A.B.", "AB"}, {"\u00dfo", "SS.", "SS"},
      {"", "", ""},                          {" \t", "", ""}};
  for (const auto& [text, dotted, bare] : cases) {
    EXPECT_EQ(dotted_initials(text), dotted) << text;
    EXPECT_EQ(bare_initials(text), bare) << text;
  }
}

// The given-first form turns the family-first name round at its first ", " alone, whatever
// that name came from; a comma without a space is no separator.
TEST(NameForms, GivenFirstTurnsAtTheFirstCommaAndSpace) {
  const std::pair<const char*, const char*> cases[] = {
      {"Family, G. H.", "G. H. Family"}, {"Family, A.-C.", "A.-C. Family"}, {"Family", "Family"},
      {"G. H.", "G. H."},                {"Family, Jr., G.", "Jr., G. Family"}, {"Family,G.", "Family,G."},
      {"", ""},                          {"Family, ", " Family"},              {", G.", "G. "}};
  for (const auto& [family_first, given_first] : cases)
    EXPECT_EQ(contributor_name_given_first(person("F", "G", family_first)), given_first) << family_first;
  EXPECT_EQ(contributor_name_given_first(person("Doe", "jane")), "J. Doe");
}

TEST(NameLists, JoinAndCutShort) {
  EXPECT_EQ(join_names({"A", " ", "B"}, "and", false), "A and B");
  EXPECT_EQ(join_names({"A", "B"}, "and", true), "A, and B");
  EXPECT_EQ(join_names({"A", "B", "C"}, "and", false), "A, B, and C");
  EXPECT_EQ(join_names({}, "and", false), "");

  const CitationTerms& en = localized_citation_terms("en");
  std::vector<model::Contributor> people;
  for (int i = 1; i <= 21; ++i) people.push_back(person("F" + std::to_string(i), "G"));
  const auto first = [&](std::size_t n) { return std::vector<model::Contributor>(people.begin(), people.begin() + n); };

  // Chicago: ten are all listed, eleven give seven and et al.
  EXPECT_EQ(inverted_name_list(first(10), 10, 7, en),
            "F1, G, G F2, G F3, G F4, G F5, G F6, G F7, G F8, G F9, and G F10");
  EXPECT_EQ(inverted_name_list(first(11), 10, 7, en), "F1, G, G F2, G F3, G F4, G F5, G F6, G F7, et al.");
  EXPECT_EQ(inverted_name_list(first(2), 10, 7, en), "F1, G, and G F2");
  EXPECT_EQ(inverted_name_list(first(3), 2, 1, localized_citation_terms("de")), "F1, G, u. a.");
  EXPECT_EQ(inverted_name_list({}, 2, 1, en), "");

  EXPECT_EQ(natural_name_list(first(2), 3, en), "G F1 and G F2");
  EXPECT_EQ(natural_name_list(first(4), 3, en), "G F1 et al.");

  // APA: twenty with "&", twenty-one with the ellipsis and the last name.
  const std::string twenty = apa_author_list(first(20));
  EXPECT_TRUE(twenty.ends_with("F18, G., F19, G., & F20, G.")) << twenty;
  EXPECT_EQ(apa_author_list(first(2)), "F1, G., & F2, G.");
  const std::string many = apa_author_list(first(21));
  EXPECT_TRUE(many.ends_with("F18, G., F19, G., . . . F21, G.")) << many;
  EXPECT_EQ(many.find("F20"), std::string::npos);
}

}  // namespace
}  // namespace sorvel::domain::references
