// The built-in division words by language: the primary subtag picks the table, English stands in
// for a language without one, and an unknown key gives nothing.
#include <gtest/gtest.h>

#include "src/domain/style/terminology_labels.hpp"

namespace sorvel::domain {
namespace {

TEST(TerminologyLabel, PrimarySubtagPicksTheTable) {
  struct Case {
    const char* language;
    const char* key;
    const char* label;
  };
  for (const auto& c : {Case{"de-AT", "contentsLabel", "Inhalt"}, Case{"pt_BR", "contentsLabel", "Índice"},
                        Case{" FR ", "contentsLabel", "Table des matières"},
                        Case{"Romanian", "chapterLabel", "Capitolul"}, Case{"rum", "contentsLabel", "Cuprins"},
                        Case{"is", "chapterLabel", "Chapter"}, Case{"", "contentsLabel", "Contents"},
                        Case{"-x", "partLabel", "Part"}, Case{"ja", "afterwordLabel", "あとがき"},
                        Case{"de", "noSuchLabel", ""}}) {
    EXPECT_EQ(terminology_label(c.language, c.key), c.label) << c.language << " " << c.key;
  }
  // Unicode blanks trimmed and Unicode letters lower-cased; "english" only as the whole text.
  const std::pair<const char*, const char*> subtags[] = {
      {"ROM\u00c2N\u0102", "ro"}, {"\u00a0de-CH\u3000", "de"}, {"\u2003", "en"},
      {"ENGLISH", "en"}, {"english-GB", "english"}, {"Eng_US", "en"}, {"zh_Hant", "zh"}};
  for (const auto& [language, subtag] : subtags) EXPECT_EQ(language_primary_subtag(language), subtag) << language;
}

TEST(TerminologyLabel, NumberedLabelsAndTheBooksOwnWord) {
  EXPECT_EQ(numbered_division_label("ja", "章", "3"), "第3章");
  EXPECT_EQ(numbered_division_label("zh-TW", "章", "3"), "第3章");
  EXPECT_EQ(numbered_division_label("ko", "장", "12"), "제12장");
  EXPECT_EQ(numbered_division_label("ko", "章", "3"), "章 3");
  EXPECT_EQ(numbered_division_label("en", "Chapter", "IV"), "Chapter IV");

  model::Book book;
  book.metadata.language = "sv";
  EXPECT_EQ(chapter_label(book), "Kapitel");
  book.terminology = model::TerminologySettings{};
  book.terminology->chapter_label = "  Canto ";
  EXPECT_EQ(chapter_label(book), "Canto");
  book.terminology->chapter_label = " ";
  EXPECT_EQ(chapter_label(book), "Kapitel");
}

// Any Unicode white space counts: ideographic and no-break spaces are trimmed like ASCII blanks,
// and a label made only of them gives the default of the book's language.
TEST(TerminologyLabel, UnicodeWhiteSpaceIsTrimmedAndBlankLabelsGiveTheDefault) {
  const struct {
    const char* language;
    const char* own;
    const char* used;
  } cases[] = {
      {"ja", "\u3000\u3000", "章"},
      {"fr", "\u00a0Episode\u00a0", "Episode"},
      {"de", "\u2003\t\u00a0", "Kapitel"},
      {"en", "\u3000Book\u2028", "Book"},
  };
  for (const auto& c : cases) {
    model::Book book;
    book.metadata.language = c.language;
    book.terminology = model::TerminologySettings{};
    book.terminology->chapter_label = c.own;
    EXPECT_EQ(chapter_label(book), c.used) << c.language << " [" << c.own << "]";
  }
}

// All seven words by the same rule, each with its own key: without terminology the language's
// words; with it the trimmed own word, or the language's word where the own one is blank.
TEST(TerminologyLabel, TheSevenLabelsFollowTheChapterRule) {
  model::Book book;
  book.metadata.language = "fr";
  const auto words = [](const TerminologyLabels& l) {
    return std::vector<std::string>{l.chapter, l.part, l.volume, l.prologue, l.epilogue, l.foreword, l.afterword};
  };
  EXPECT_EQ(words(terminology_labels(book)),
            (std::vector<std::string>{"Chapitre", "Partie", "Tome", "Prologue", "Épilogue", "Préface", "Postface"}));
  book.terminology = model::TerminologySettings{"\u3000", " Livre ", "\u00a0", "Ouverture", "", "\tAvant\u2003",
                                                "Fin"};
  EXPECT_EQ(words(terminology_labels(book)),
            (std::vector<std::string>{"Chapitre", "Livre", "Tome", "Ouverture", "Épilogue", "Avant", "Fin"}));
  // A record read without the keys holds the English words, which are not blank.
  book.terminology = model::TerminologySettings{};
  EXPECT_EQ(words(terminology_labels(book)),
            (std::vector<std::string>{"Chapter", "Part", "Volume", "Prologue", "Epilogue", "Foreword", "Afterword"}));
}

}  // namespace
}  // namespace sorvel::domain
