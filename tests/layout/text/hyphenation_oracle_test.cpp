// Hyphenation judged by TeX itself: LuaTeX hyphenates thousands of words from Debian's word
// lists with the same pattern files, exceptions and minima, and every break must agree.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "src/domain/layout/hyphenation/hyphenator.hpp"
#include "src/domain/layout/hyphenation/unicode_text.hpp"
#include "tests/support/files.hpp"

namespace sorvel::domain {
namespace {

namespace fs = std::filesystem;
const fs::path patterns_dir = "/usr/share/texlive/texmf-dist/tex/generic/hyph-utf8/patterns/txt";

// Only the LuaTeX run reads left and right. The tested hyphenator gets just the code, so these
// minima must match the ones it applies itself.
struct Language {
  std::string code;
  std::string word_list;
  unsigned left, right;
  bool hunspell;  // "word/flags" lines after a count
};

// Lower-case words of letters only, longer than five characters, spread over the whole list.
std::vector<std::string> sample_words(const Language& language, std::size_t wanted) {
  std::istringstream lines(test_support::slurp(language.word_list));
  std::vector<std::string> eligible;
  bool english = language.code.starts_with("en");
  for (std::string line; std::getline(lines, line);) {
    // Without a slash, find gives npos and substr keeps the whole line.
    if (language.hunspell) line = line.substr(0, line.find('/'));
    if (count_characters(line) <= 5) continue;
    bool letters = true;
    for (std::size_t i = 0; i < line.size() && letters;) {
      char32_t c = next_character(line, i);
      // English words are held to a-z because our English hyphenator leaves a word with an accent
      // whole, where the patterns alone might break it.
      letters = english ? (c >= 'a' && c <= 'z') : (c != U'\uFFFD' && c != '\'' && c != '-' && c > ' ');
    }
    // Capitalised entries drop out here, so German nouns written with a capital are never sampled.
    if (!letters || full_lowercase(line) != line) continue;
    auto lowered = lowercase_keeping_offsets(line);
    if (!lowered || *lowered != line) continue;
    eligible.push_back(line);
  }
  std::vector<std::string> words;
  if (eligible.empty()) return words;
  // Integer division sets the stride: 10000 eligible words with 2500 wanted give 4, so indices 0,
  // 4, 8 and so on. With fewer words than wanted the quotient is 0, and the minimum of 1 keeps the
  // loop from pushing the first word over and over.
  std::size_t step = std::max<std::size_t>(1, eligible.size() / wanted);
  for (std::size_t i = 0; i < eligible.size() && words.size() < wanted; i += step)
    words.push_back(eligible[i]);
  return words;
}

// Returns each word mapped to its break offsets as comma-separated text. The word list, the result
// and the log all lie in dir, which must already exist.
std::map<std::string, std::string> luatex_breaks(const Language& language,
                                                 const std::vector<std::string>& words, const fs::path& dir) {
  {
    // The inner scope closes the stream, so the words are on disk before LuaTeX starts.
    std::ofstream out(dir / "words.txt", std::ios::binary);
    for (const auto& w : words) out << w << '\n';
  }
  // A language may have no exceptions file; HYPH_EXCEPTIONS is then passed empty.
  fs::path exceptions = patterns_dir / ("hyph-" + language.code + ".hyp.txt");
  // The cd makes the relative file names resolve inside dir. With --ini no format is loaded, so
  // braces have no grouping meaning until the two catcode assignments, which \directlua needs for
  // its argument.
  std::string command =
      "cd '" + dir.string() + "' && HOME='" + dir.string() + "' TEXMFVAR='" + dir.string() +
      "/texmf-var' HYPH_PATTERNS='" + (patterns_dir / ("hyph-" + language.code + ".pat.txt")).string() +
      "' HYPH_EXCEPTIONS='" + (fs::exists(exceptions) ? exceptions.string() : std::string()) +
      "' HYPH_LEFT=" + std::to_string(language.left) + " HYPH_RIGHT=" + std::to_string(language.right) +
      " HYPH_WORDS=words.txt HYPH_OUT=breaks.txt luatex --ini '\\catcode`\\{=1 \\catcode`\\}=2 "
      "\\directlua{dofile(\"" SORVEL_SOURCE_DIR
      "/tests/layout/text/hyphenation_oracle.lua\")}\\end' "
      "> luatex.out 2>&1";
  // An ASSERT cannot be used in a function that returns a value, so a failed run continues and the
  // caller's size check stops the test.
  EXPECT_EQ(std::system(command.c_str()), 0) << test_support::slurp(dir / "luatex.out");
  std::map<std::string, std::string> breaks;
  std::istringstream lines(test_support::slurp(dir / "breaks.txt"));
  for (std::string line; std::getline(lines, line);) {
    auto tab = line.find('\t');
    // A line "hyphenation", tab, "2,6" is stored as "2,6" under the word.
    if (tab != std::string::npos) breaks[line.substr(0, tab)] = line.substr(tab + 1);
  }
  return breaks;
}

class HyphenationOracle : public ::testing::TestWithParam<Language> {};

TEST_P(HyphenationOracle, BreaksEqualLuaTeXs) {
  const auto& language = GetParam();
  auto words = sample_words(language, 2500);
  ASSERT_GE(words.size(), 2000u) << language.word_list;
  // Language code and process id keep tests running in parallel out of each other's files.
  fs::path dir =
      fs::temp_directory_path() / ("sorvel-hyph-" + language.code + "-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  auto expected = luatex_breaks(language, words, dir);
  // A word without breaks still needs its own line in the output, and a repeated word would make
  // the map smaller than the sample.
  ASSERT_EQ(expected.size(), words.size());

  auto hyphenator = hyphenator_for_language(language.code);
  ASSERT_TRUE(hyphenator.pattern_set);
  std::size_t mismatches = 0, breaks = 0;
  for (const auto& word : words) {
    // Offsets are joined in LuaTeX's output form, {2, 6} becoming "2,6", so plain string
    // comparison suffices.
    std::string ours;
    for (auto p : hyphenate_word(hyphenator, word)) {
      ours += (ours.empty() ? "" : ",") + std::to_string(p);
      ++breaks;
    }
    // Every mismatch is counted, but only the first ten are printed.
    if (ours != expected[word] && ++mismatches <= 10) {
      ADD_FAILURE() << word << ": ours [" << ours << "], LuaTeX [" << expected[word] << "]";
    }
  }
  EXPECT_EQ(mismatches, 0u);
  EXPECT_GT(breaks, words.size());  // the sample really hyphenates
  fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Languages, HyphenationOracle,
                         ::testing::Values(Language{"en-us", "/usr/share/dict/american-english", 2, 3, false},
                                           Language{"en-gb", "/usr/share/dict/british-english", 2, 3, false},
                                           Language{"de-1996", "/usr/share/dict/ngerman", 2, 2, false},
                                           Language{"fr", "/usr/share/dict/french", 2, 3, false},
                                           Language{"ro", "/usr/share/hunspell/ro_RO.dic", 2, 2, true}),
                         [](const auto& info) {
                           std::string name = info.param.code;
                           // GoogleTest does not accept hyphens in parameter names, so "de-1996"
                           // becomes "de1996".
                           std::erase(name, '-');
                           return name;
                         });

}  // namespace
}  // namespace sorvel::domain
