// Live spelling judged by the hunspell command line on the same dictionary: words sampled from
// Debian's English and Romanian word lists, and a misspelling made from each, get the same
// verdict and the same first twelve suggestions from `check_live_spelling`'s checker and from
// `hunspell -a`.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "src/spelling/live_spelling.hpp"
#include "tests/support/files.hpp"

namespace sorvel::spelling {
namespace {

namespace fs = std::filesystem;

// Relies on `utf8_scalars` returning one entry more than the text has characters, the last marking
// the end: the loop stops before that entry. A word with an apostrophe, hyphen, digit or stop is
// refused, which leaves entries that both checkers should see as a single word.
bool letters_only(const std::string& word) {
  if (word.empty()) return false;
  auto scalars = utf8_scalars(word);
  for (std::size_t i = 0; i + 1 < scalars.size(); ++i) {
    if (!u_hasBinaryProperty(static_cast<UChar32>(scalars[i].code), UCHAR_ALPHABETIC)) return false;
  }
  return true;
}

// Every `step`-th entry of a word list (its stem, without affix flags), letters only.
std::vector<std::string> sample_words(const char* dic, std::size_t step) {
  std::ifstream in(dic);
  std::string line;
  // The first line of a .dic file is its entry count, so it is read and dropped before the
  // sampling starts.
  std::getline(in, line);
  std::vector<std::string> words;
  // `n` counts each entry, also those that `letters_only` refuses, so the positions sampled depend
  // on `step` alone. With a step of 1000 they are entries 0, 1000, 2000 and so on.
  for (std::size_t n = 0; std::getline(in, line); ++n) {
    if (n % step != 0) continue;
    // When no slash, tab or space is found, `find_first_of` gives npos and the whole line is the
    // stem; "cat/SM" gives "cat".
    auto word = line.substr(0, line.find_first_of("/\t "));
    if (letters_only(word)) words.push_back(word);
  }
  return words;
}

// A misspelling: the second and third characters swapped, and a doubled last character.
std::string misspell(const std::string& word) {
  // The closing end entry makes `s.size()` the character count plus one, so sizes under 4 mean
  // fewer than three characters. Those have no third character to swap, and the word is written
  // twice: "at" gives "atat".
  auto s = utf8_scalars(word);
  if (s.size() < 4) return word + word;
  // Cuts at the byte offsets of whole characters, so a multi-byte letter such as ă is moved in one
  // piece. For "word", `a` is "o", `b` is "r" and `last` is "d", which gives "wrodd".
  std::string a = word.substr(s[1].byte, s[2].byte - s[1].byte),
              b = word.substr(s[2].byte, s[3].byte - s[2].byte);
  std::string last = word.substr(s[s.size() - 2].byte);
  return word.substr(0, s[1].byte) + b + a + word.substr(s[3].byte) + last;
}

// One answer from the command line. `suggestions` stays empty both for an accepted word and for a
// rejected one with nothing to offer.
struct Verdict {
  bool correct = false;
  std::vector<std::string> suggestions;
};

// Runs the command line once over the whole list, through files in a temporary folder, and returns
// a verdict per answer line in input order. Callers pair verdicts with words by index, so they
// check first that the two sizes agree.
std::vector<Verdict> hunspell_cli(const std::string& dictionary, const std::vector<std::string>& words) {
  // The process id keeps test processes running side by side out of each other's files. Calls
  // within one process can reuse the name because the folder is removed at the end of each.
  auto folder = fs::temp_directory_path() / ("sorvel-hunspell-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  {
    // The inner block closes the stream, and so flushes the words to disk, before the command
    // reads the file.
    std::ofstream in(folder / "words.txt");
    for (const auto& w : words) in << '^' << w << '\n';  // '^' keeps the line literal
  }
  std::string command = "hunspell -d " + dictionary + " -a < " + (folder / "words.txt").string() + " > " +
                        (folder / "out.txt").string();
  // A fatal ASSERT can't be used here, since it returns without a value and this function returns
  // a vector. After a failed command the callers' size check stops the test.
  EXPECT_EQ(std::system(command.c_str()), 0);
  std::ifstream out(folder / "out.txt");
  std::string line;
  std::getline(out, line);  // the banner
  std::vector<Verdict> verdicts;
  while (std::getline(out, line)) {
    // The `-a` mode ends the answer to each input line with an empty line, which carries no
    // verdict.
    if (line.empty()) continue;
    Verdict v;
    // These three marks are the accepting answers: found as it stands, found through an affix, and
    // found as a compound. A line with another mark leaves `correct` false.
    v.correct = line[0] == '*' || line[0] == '+' || line[0] == '-';
    if (line[0] == '&') {
      std::string list = line.substr(line.find(": ") + 2);
      std::size_t start = 0;
      // Splits on the comma and space. For "go, goo" the first piece ends at 2 and the next starts
      // at 4; the last piece ends at the list's size, 7, and `start` becomes 9, which ends the
      // loop.
      while (start < list.size()) {
        auto end = list.find(", ", start);
        if (end == std::string::npos) end = list.size();
        v.suggestions.push_back(list.substr(start, end - start));
        start = end + 2;
      }
      // Cut to twelve because the checker's own list is compared with this one for equality,
      // length and order included.
      if (v.suggestions.size() > 12) v.suggestions.resize(12);
    }
    verdicts.push_back(std::move(v));
  }
  fs::remove_all(folder);
  return verdicts;
}

void compare(const std::string& label, const std::string& language, const std::string& dictionary,
             const std::vector<std::string>& words) {
  auto verdicts = hunspell_cli(dictionary, words);
  ASSERT_EQ(verdicts.size(), words.size());
  std::size_t misspelled = 0;
  for (std::size_t i = 0; i < words.size(); ++i) {
    // Each word goes in a batch of its own, so entry 0 of the result holds that word's ranges, and
    // no ranges means the word is accepted.
    auto ours = check_spelling_batch(label, {words[i]}, language);
    ASSERT_TRUE(ours) << ours.error();
    bool correct = (*ours)[0].empty();
    EXPECT_EQ(correct, verdicts[i].correct) << words[i];
    if (correct) continue;
    ++misspelled;
    EXPECT_EQ((*ours)[0][0].start, 0u);
    // The end entry's `unit` is the word's length in UTF-16 units, so this requires the marked
    // range to cover the whole word.
    EXPECT_EQ((*ours)[0][0].length, utf8_scalars(words[i]).back().unit) << words[i];
    auto suggestions = suggest_spellings(label, words[i], language, false);
    ASSERT_TRUE(suggestions);
    EXPECT_EQ(*suggestions, verdicts[i].suggestions) << words[i];
  }
  // About half the list is made of misspellings, though a few of them may happen to be real words.
  // The one-third floor keeps the test from passing when hardly any word was rejected and so no
  // suggestions were compared.
  EXPECT_GT(misspelled, words.size() / 3);
}

std::vector<std::string> with_misspellings(std::vector<std::string> words) {
  auto n = words.size();
  // `n` is fixed before the loop because the vector grows inside it. The misspelling of word `i`
  // ends up at `n + i`, after all the sampled words.
  for (std::size_t i = 0; i < n; ++i) words.push_back(misspell(words[i]));
  return words;
}

TEST(HunspellOracle, EnglishWordsAndMisspellingsAgreeWithTheCommandLine) {
  ::setenv("DICPATH", "/usr/share/hunspell", 1);
  ASSERT_TRUE(set_user_dictionary_words("oracle-en", "en-US", {}));
  auto words = with_misspellings(sample_words("/usr/share/hunspell/en_US.dic", 1000));
  // An unreadable word list gives an empty sample, which would make the comparison pass over
  // nothing; this floor stops that.
  ASSERT_GT(words.size(), 80u);
  compare("oracle-en", "en-US", "/usr/share/hunspell/en_US", words);
}

TEST(HunspellOracle, RomanianWordsAndMisspellingsAgreeWithTheCommandLine) {
  // Romanian needs no DICPATH here: its session uses the embedded dictionary, while the command
  // line is given the packaged one by path.
  ASSERT_TRUE(set_user_dictionary_words("oracle-ro", "ro", {}));
  auto words = with_misspellings(sample_words("/usr/share/hunspell/ro_RO.dic", 2000));
  ASSERT_GT(words.size(), 80u);
  compare("oracle-ro", "ro", "/usr/share/hunspell/ro_RO", words);
}

// The sampled words and their misspellings as running text: each word decomposed (NFD, so
// ă is a and a combining breve), between separators that hold emoji of two and five UTF-16
// units, a no-break space and punctuation. Every word the command line rejects is reported at
// its own UTF-16 offset and length; no other range is.
void compare_running_text(const std::string& label, const std::string& language,
                          const std::string& dictionary, const std::vector<std::string>& words) {
  // The verdicts are for the words as the list spells them, while the texts below hold them
  // decomposed. The checker therefore has to reach the same verdict on either form.
  auto verdicts = hunspell_cli(dictionary, words);
  ASSERT_EQ(verdicts.size(), words.size());
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
  ASSERT_TRUE(U_SUCCESS(status));
  const char* separators[] = {" ", " \U0001F600 ", ", ", " \U0001F469\u200D\U0001F52C ", "\u00A0", "; "};
  std::vector<std::string> texts;
  std::vector<std::vector<SpellingRange>> expected;
  std::size_t decomposed = 0, rejected = 0;
  for (std::size_t i = 0; i < words.size(); ++i) {
    // Starts a new text and its list of expected ranges every 50 words. The two vectors grow
    // together, so `expected[t]` belongs to `texts[t]`.
    if (i % 50 == 0) {
      texts.emplace_back();
      expected.emplace_back();
    }
    icu::UnicodeString word = nfd->normalize(icu::UnicodeString::fromUTF8(words[i]), status);
    std::string written;
    word.toUTF8String(written);
    decomposed += written != words[i];
    std::string& text = texts.back();
    if (!text.empty()) text += separators[i % 6];
    // Measured after the separator is added and before the word is, by converting the text so far
    // to UTF-16. Byte counts would differ: the two-unit emoji takes four bytes in UTF-8.
    auto start = static_cast<std::uint32_t>(icu::UnicodeString::fromUTF8(text).length());
    text += written;
    if (!verdicts[i].correct) {
      // The length is that of the decomposed word, so ă counts as two units.
      expected.back().push_back({start, static_cast<std::uint32_t>(word.length())});
      ++rejected;
    }
  }
  auto ours = check_spelling_batch(label, texts, language);
  ASSERT_TRUE(ours) << ours.error();
  ASSERT_EQ(ours->size(), texts.size());
  for (std::size_t t = 0; t < texts.size(); ++t) EXPECT_EQ((*ours)[t], expected[t]) << texts[t];
  ::testing::Test::RecordProperty("words", static_cast<int>(words.size()));
  ::testing::Test::RecordProperty("decomposed", static_cast<int>(decomposed));
  ::testing::Test::RecordProperty("rejected", static_cast<int>(rejected));
  std::printf("%s: %zu words (%zu decomposed), %zu rejected by hunspell, at the same UTF-16 ranges\n",
              language.c_str(), words.size(), decomposed, rejected);
}

TEST(HunspellOracle, OffsetsInRunningTextWithEmojiAndCombiningMarksAgreeWithTheCommandLine) {
  ::setenv("DICPATH", "/usr/share/hunspell", 1);
  ASSERT_TRUE(set_user_dictionary_words("offsets-en", "en-US", {}));
  compare_running_text("offsets-en", "en-US", "/usr/share/hunspell/en_US",
                       with_misspellings(sample_words("/usr/share/hunspell/en_US.dic", 1000)));
  ASSERT_TRUE(set_user_dictionary_words("offsets-ro", "ro", {}));
  compare_running_text("offsets-ro", "ro", "/usr/share/hunspell/ro_RO",
                       with_misspellings(sample_words("/usr/share/hunspell/ro_RO.dic", 2000)));
}

}  // namespace
}  // namespace sorvel::spelling
