// The embedded Romanian dictionary (Debian's hunspell-ro) and the Romanian sessions.
#include "src/spelling/romanian_spelling.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "src/spelling/romanian_dictionary_data.hpp"

namespace sorvel::spelling {
namespace {

// Reads the file in binary so that the comparison is byte for byte. A file that can't be opened
// gives an empty string, which the caller has to test for.
std::string packaged(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

TEST(RomanianDictionary, IsThePackagedWordList338ByteForByte) {
  auto aff = packaged("/usr/share/hunspell/ro_RO.aff");
  auto dic = packaged("/usr/share/hunspell/ro_RO.dic");
  ASSERT_FALSE(aff.empty());
  EXPECT_EQ(romanian_affix_text(), aff);
  EXPECT_EQ(romanian_word_list_text(), dic);
  EXPECT_EQ(aff.substr(0, aff.find('\n')), "# word list version 3.3.8");
  // The line breaks on both sides make this match a complete line, not part of a longer one.
  EXPECT_NE(aff.find("\nSET UTF-8\n"), std::string::npos);
  EXPECT_NE(aff.find("\nREP 4\nREP ce che\nREP ci chi\nREP ge ghe\nREP gi ghi\n"), std::string::npos);
  // The word list's count line matches its entries.
  std::istringstream lines(dic);
  std::string line;
  std::getline(lines, line);
  std::size_t declared = std::stoul(line), entries = 0;
  while (std::getline(lines, line)) entries += line.empty() ? 0 : 1;
  EXPECT_EQ(entries, declared);
}

TEST(RomanianDictionary, ABrokenWordListIsReportedWithTheLoadText) {
  auto broken = build_romanian_checker("SET UTF-8\n", "1\nzzz\n");
  ASSERT_FALSE(broken);
  // Only the fixed start of the message is tested; the detail after the colon is left open.
  EXPECT_EQ(broken.error().rfind("The bundled Romanian dictionary could not be read: ", 0), 0u)
      << broken.error();
}

TEST(RomanianSpelling, NormalisesCedillasApostrophesAndComposition) {
  // The cedilla letters become their comma-below counterparts in both cases, while the composed ă
  // stays as it is.
  EXPECT_EQ(normalize_romanian_word("\u015Fi \u0163ar\u0103 \u015E\u0162"),
            "\u0219i \u021Bar\u0103 \u0218\u021A");
  EXPECT_EQ(normalize_romanian_word("dintr\u2019o"), "dintr'o");
  EXPECT_EQ(normalize_romanian_word("a\u0306"), "\u0103");  // a + combining breve composes
}

TEST(RomanianSpelling, SplitsWordsByTheRomanianRules) {
  struct Case {
    const char* text;
    std::vector<std::string> words;
  };
  // A hyphen or apostrophe belongs to a word only between letters: "ab-3" gives "ab" and "'ef"
  // gives "ef". Numbers yield no word, and the curly apostrophe comes back as written, since
  // splitting does not normalise.
  const Case cases[] = {
      {"rock'n'roll s-a dus", {"rock'n'roll", "s-a", "dus"}},
      {"Anul 2024 a fost bun", {"Anul", "a", "fost", "bun"}},
      {"ab-3 cd- 'ef", {"ab", "cd", "ef"}},
      {"dintr\u2019o zi", {"dintr\u2019o", "zi"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> words;
    for (const auto& w : romanian_word_spans(c.text)) words.push_back(w.text);
    EXPECT_EQ(words, c.words) << c.text;
  }
}

TEST(RomanianSpelling, ChecksWithTheWindowsOwnWordsAndUtf16Offsets) {
  // The own word is given with a cedilla and the text below writes it with a comma, so it is
  // accepted only if both sides are normalised.
  ASSERT_TRUE(set_romanian_session("ro1", "ro", {"Sorvel", "\u0163arcov"}));
  ASSERT_TRUE(set_romanian_session("ro2", "ro-RO", {}));
  std::string text = "\U0001F600 \u015Fi casa greseala Sorvel \u021Barcov 2024";
  auto one = check_romanian_batch("ro1", {text});
  ASSERT_TRUE(one) << one.error();
  std::vector<SpellingRange> expected = {{11, 8}};  // "greseala" (greșeală) after the emoji
  EXPECT_EQ((*one)[0], expected);
  auto two = check_romanian_batch("ro2", {text});
  ASSERT_TRUE(two);
  // Without the own words, "Sorvel" at 20 and "țarcov" at 27 are marked too, which shows that each
  // label keeps its own vocabulary.
  std::vector<SpellingRange> more = {{11, 8}, {20, 6}, {27, 6}};
  EXPECT_EQ((*two)[0], more);

  // An own word counts as correct, so there is nothing to suggest for it.
  auto own = suggest_romanian("ro1", "\u021Barcov");
  ASSERT_TRUE(own);
  EXPECT_TRUE(own->empty());
  auto fixes = suggest_romanian("ro2", "greseala");
  ASSERT_TRUE(fixes);
  ASSERT_FALSE(fixes->empty());
  EXPECT_LE(fixes->size(), 12u);
  EXPECT_EQ(fixes->front(), "greșeala");

  // A language that is not Romanian is accepted here and removes the label's session, as the next
  // check shows.
  ASSERT_TRUE(set_romanian_session("ro1", "en-US", {}));
  EXPECT_EQ(check_romanian_batch("ro1", {"x"}).error(), "This book's Romanian dictionary is not configured");
}

}  // namespace
}  // namespace sorvel::spelling
