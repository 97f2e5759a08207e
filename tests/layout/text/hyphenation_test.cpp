// Hyphenation of words: language tags, the rules around the patterns, offsets that stay on
// character and cluster boundaries, and the book's exception words.
#include <gtest/gtest.h>

#include "src/domain/layout/hyphenation/exception_words.hpp"
#include "src/domain/layout/hyphenation/exception_xhtml.hpp"
#include "src/domain/layout/hyphenation/hyphenator.hpp"

namespace sorvel::domain {
namespace {

TEST(HyphenationCode, LanguageTagsSelectTheirPatternSet) {
  struct Case {
    std::string tag;
    std::optional<std::string> code;
  };
  for (const auto& c : std::vector<Case>{{"en-GB", "en-gb"},
                                         {"en_GB", "en-gb"},
                                         {"EN-gb", "en-gb"},
                                         {"en", "en-us"},
                                         {"en-US", "en-us"},
                                         {"en-AU", "en-us"},
                                         {"de-AT", "de-1996"},
                                         {"no", "nb"},
                                         {"  fr-CA ", "fr"},
                                         {"rom\xc3\xa2n\xc4\x83", "ro"},
                                         {"Romanian", "ro"},
                                         {"ja", std::nullopt},
                                         {"", std::nullopt},
                                         {"engl-us", std::nullopt},
                                         {"xx", std::nullopt}}) {
    EXPECT_EQ(hyphenation_code_for_language(c.tag), c.code) << c.tag;
  }
  for (std::string_view code : {"cs", "da", "de-1996", "en-gb", "en-us", "es", "fi", "fr", "is", "it", "nb",
                                "nl", "nn", "pl", "pt", "ro", "sv"}) {
    auto set = pattern_set_for_code(code);
    ASSERT_TRUE(set) << code;
    EXPECT_GT(set->pattern_count(), 50u) << code;
  }
  EXPECT_TRUE(hyphenator_for_language("en").ascii_letters_only);
  EXPECT_FALSE(hyphenator_for_language("de").ascii_letters_only);
  EXPECT_FALSE(hyphenator_for_language("ja").pattern_set);
}

TEST(HyphenateWord, FollowsTheWordRules) {
  auto english = hyphenator_for_language("en-US");
  auto german = hyphenator_for_language("de");
  using P = std::vector<std::size_t>;
  EXPECT_EQ(hyphenate_word(english, "hyphenation"), (P{2, 6}));
  EXPECT_EQ(hyphenate_word(english, "table"), P{});  // five characters
  // Punctuation around the letters: positions counted in the whole text.
  EXPECT_EQ(hyphenate_word(english, "(hyphenation),"), (P{3, 7}));
  EXPECT_EQ(hyphenate_word(english, "Hyphenation"), (P{2, 6}));
  // Compounds break only after their own hyphens; a leading or trailing hyphen gives nothing.
  EXPECT_EQ(hyphenate_word(english, "mother-in-law"), (P{7, 10}));
  EXPECT_EQ(hyphenate_word(english, "-hyphenation"), P{});
  EXPECT_EQ(hyphenate_word(english, "hyphenation-"), P{});
  // English takes ASCII letters only: an accent or an apostrophe inside keeps the word whole.
  EXPECT_EQ(hyphenate_word(english, "caf\xc3\xa9terias"), P{});
  EXPECT_EQ(hyphenate_word(english, "typesetter's"), P{});
  EXPECT_EQ(hyphenate_word(english, "type2setting"), P{});
  // ß lowercases to itself and may be hyphenated; İ lowercases to two characters and may not.
  EXPECT_FALSE(hyphenate_word(german,
                              "Stra\xc3\x9f"
                              "enbahn")
                   .empty());
  EXPECT_EQ(hyphenate_word(german, "\xc4\xb0stanbuler"), P{});
  EXPECT_EQ(hyphenate_word(hyphenator_for_language("ja"), "hyphenation"), P{});
  // The set's own whole-word exceptions win over the patterns.
  EXPECT_EQ(hyphenation_pieces("en-us", "associate"), (std::vector<std::string>{"as", "so", "ciate"}));
}

TEST(HyphenateWord, OffsetsNeverCutACharacterOrACluster) {
  auto german = hyphenator_for_language("de-1996");
  // "Übergrößenträger" with its umlauts decomposed: every offset must sit before a base letter.
  std::string decomposed =
      "U\xcc\x88"
      "bergro\xcc\x88\xc3\x9f"
      "entra\xcc\x88ger";
  for (const std::string& word : {std::string("\xc3\x9c"
                                              "bergr\xc3\xb6\xc3\x9f"
                                              "entr\xc3\xa4ger"),
                                  decomposed}) {
    for (auto p : hyphenate_word(german, word)) {
      ASSERT_LT(p, word.size());
      EXPECT_NE(static_cast<unsigned char>(word[p]) & 0xc0, 0x80) << word << " at " << p;
      EXPECT_NE(word.substr(p, 2), "\xcc\x88") << word << " at " << p;  // never before a combining mark
    }
  }
  EXPECT_FALSE(hyphenate_word(german,
                              "\xc3\x9c"
                              "bergr\xc3\xb6\xc3\x9f"
                              "entr\xc3\xa4ger")
                   .empty());
  // A hyphen followed by a combining mark is one cluster with it: no break there.
  EXPECT_EQ(hyphenate_word(german, "Nord-\xcc\x88Sued"), std::vector<std::size_t>{});
  // Malformed UTF-8 never yields a break inside the bad bytes.
  std::string broken = "Silben\xe2\x82trennung";
  for (auto p : hyphenate_word(german, broken)) EXPECT_NE(static_cast<unsigned char>(broken[p]) & 0xc0, 0x80);
}

TEST(HyphenationPieces, CutTheWordAtEveryPosition) {
  using V = std::vector<std::string>;
  EXPECT_EQ(hyphenation_pieces("en-US", "hyphenation"), (V{"hy", "phen", "ation"}));
  EXPECT_EQ(hyphenation_pieces("en-US", "cat"), (V{"cat"}));
  EXPECT_EQ(hyphenation_pieces("en-US", ""), V{});
  EXPECT_EQ(hyphenation_pieces("ro", "rom\xc3\xa2neasc\xc4\x83"),
            (V{"ro", "m\xc3\xa2", "neas", "c\xc4\x83"}));
}

TEST(LowercaseKeepingOffsets, RefusesLengthChanges) {
  EXPECT_EQ(lowercase_keeping_offsets("Stra\xc3\x9f"
                                      "E"),
            "stra\xc3\x9f"
            "e");
  EXPECT_EQ(lowercase_keeping_offsets("\xc3\x84pfel"), "\xc3\xa4pfel");
  EXPECT_EQ(lowercase_keeping_offsets("\xc4\xb0z"), std::nullopt);     // İ -> i + combining dot
  EXPECT_EQ(lowercase_keeping_offsets("\xe2\x84\xaa"), std::nullopt);  // Kelvin sign -> k, shorter
}

TEST(ExceptionWords, MatchWholeWordsIgnoringCaseAndComposition) {
  std::vector<std::string> list{"caf\xc3\xa9", "Sorvel", "two words", "well-known"};
  EXPECT_TRUE(contains_exception_word("Cafe\xcc\x81", list));  // decomposed é
  EXPECT_TRUE(contains_exception_word("sorvel,", list));
  EXPECT_TRUE(contains_exception_word("(SORVEL)", list));
  EXPECT_FALSE(contains_exception_word("sorvelian", list));
  EXPECT_FALSE(contains_exception_word("two", list));
  EXPECT_FALSE(contains_exception_word("well-known", list));   // a compound entry never matches
  EXPECT_TRUE(contains_exception_word("sorvel-based", list));  // one part of a compound does
  EXPECT_FALSE(contains_exception_word("sorvel", {}));

  auto english = with_hyphenation_exceptions(hyphenator_for_language("en"), {"hyphenation"});
  EXPECT_EQ(hyphenate_word(english, "Hyphenation."), std::vector<std::size_t>{});
  EXPECT_FALSE(hyphenate_word(english, "typesetting").empty());
  // The print pass's hyphenator: the language's patterns with the book's exception words.
  const auto pass = setup_hyphenation("en", {"hyphenation"});
  EXPECT_TRUE(hyphenate_word(pass, "Hyphenation").empty());
  EXPECT_EQ(hyphenate_word(pass, "typesetting"), hyphenate_word(english, "typesetting"));
}

TEST(ExceptionWords, WrappedInKeepWordSpansForEpub) {
  // Items render as <i>text</i> for the first and plain text for the others.
  InlineItemRenderer render = [](std::size_t index, std::string_view text) {
    return index == 0 ? "<i>" + std::string(text) + "</i>" : std::string(text);
  };
  const std::string open =
      R"(<span class="keep-word" style="hyphens:none;-webkit-hyphens:none;white-space:nowrap">)";
  std::vector<std::string> items{"Sorvel and Lumen", " were here, sorvel-based."};
  EXPECT_EQ(wrap_exception_words_xhtml(items, "", {}, render),
            "<i>Sorvel and Lumen</i> were here, sorvel-based.");
  EXPECT_EQ(wrap_exception_words_xhtml(items, "", {"sorvel", "lumen"}, render),
            open + "<i>Sorvel</i></span><i> and </i>" + open + "<i>Lumen</i></span> were here, " + open +
                "sorvel</span>-based.");
  // A drop capital took the S: the word still matches and only the rest is wrapped.
  EXPECT_EQ(wrap_exception_words_xhtml({"orvel sails"}, "S", {"Sorvel"}, render),
            open + "<i>orvel</i></span><i> sails</i>");
  EXPECT_EQ(wrap_exception_words_xhtml({"two words"}, "", {"two words"}, render), "<i>two words</i>");
}

}  // namespace
}  // namespace sorvel::domain
