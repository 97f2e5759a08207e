// The limits and routing of live spelling, and the system checker's sessions over Debian's
// English dictionaries.
#include "src/spelling/live_spelling.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "src/spelling/romanian_spelling.hpp"
#include "src/spelling/system_spelling.hpp"

namespace sorvel::spelling {
namespace {

namespace fs = std::filesystem;

// A dictionary folder holding only the named packaged dictionaries (as links), set as DICPATH
// for the test's lifetime.
struct DictionaryFolder {
  explicit DictionaryFolder(std::initializer_list<const char*> names) {
    // The process id separates test processes and the counter separates folders made within one
    // process, so no two fixtures share a path.
    path = fs::temp_directory_path() /
           ("sorvel-dicts-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    fs::create_directories(path);
    for (const char* name : names) {
      // Hunspell needs the affix file and the word list together, so each name is linked in both
      // forms.
      for (const char* ext : {".aff", ".dic"})
        fs::create_symlink(fs::path("/usr/share/hunspell") / (std::string(name) + ext),
                           path / (std::string(name) + ext));
    }
    ::setenv("DICPATH", path.c_str(), 1);
  }
  // Unsets DICPATH, whatever value it had before the fixture. `remove_all` deletes the links
  // without following them, so the packaged dictionaries stay in place.
  ~DictionaryFolder() {
    ::unsetenv("DICPATH");
    fs::remove_all(path);
  }
  fs::path path;
  // Declared inline so that the static member can be defined inside the struct.
  static inline int counter = 0;
};

TEST(LiveSpellingLimits, BatchWordAndVocabularyLimitsAreCheckedBeforeAnySession) {
  // 100 texts of 2000 bytes make 200,000 bytes, the largest total accepted. Getting the error
  // about the missing session shows that the size check let the batch through.
  std::vector<std::string> hundred(100, std::string(2000, 'a'));
  // No session: the limits pass and the session look-up refuses.
  EXPECT_EQ(check_spelling_batch("limits", hundred, "en-US").error(),
            "This book's system spelling dictionary is not configured");
  auto over = hundred;
  over.push_back("a");
  EXPECT_EQ(check_spelling_batch("limits", over, "en-US").error(), "Spelling batch is too large");
  // The batch still holds 100 texts, so this refusal comes from the byte total alone.
  hundred.back() += "a";  // 200,001 bytes
  EXPECT_EQ(check_spelling_batch("limits", hundred, "en-US").error(), "Spelling batch is too large");

  // 401 characters are refused for length, while 400 get as far as the session look-up and fail
  // there.
  EXPECT_EQ(suggest_spellings("limits", std::string(401, 'a'), "en-US", false).error(), "Word is too long");
  EXPECT_EQ(suggest_spellings("limits", std::string(400, 'a'), "en-US", false).error(),
            "This book's system spelling dictionary is not configured");
  // With `true` as the last argument an overlong word is no error: the answer is a success with an
  // empty list, even though no session exists for this label.
  auto automatic = suggest_spellings("limits", std::string(1000, 'a'), "en-US", true);
  ASSERT_TRUE(automatic);
  EXPECT_TRUE(automatic->empty());

  // Three vocabularies that are refused with the same text: 5001 words, a list holding an empty
  // word, and a word of 201 characters.
  for (const auto& words : {std::vector<std::string>(5001, "a"), std::vector<std::string>{""},
                            std::vector<std::string>{std::string(201, 'a')}})
    EXPECT_EQ(set_user_dictionary_words("limits", "en-US", words).error(),
              "Spelling vocabulary is too large");
}

TEST(LiveSpellingLimits, RomanianTagsAreRecognisedExactly) {
  // White space is Unicode's: a no-break space or an ideographic space pasted around the tag goes.
  for (const char* tag : {"ro", "RO-ro", "  ron ", "rum", "ro-MD", "\u00a0ro\u3000", "ro-RO\u2028"})
    EXPECT_TRUE(is_romanian_language(tag)) << tag;
  // An underscore, a longer word that starts with "ro" and an empty tag are not Romanian, so
  // matching on the first two letters would be too loose.
  for (const char* tag : {"ro_RO", "romanian", "roo", ""}) EXPECT_FALSE(is_romanian_language(tag)) << tag;
}

TEST(SystemSpelling, ChoosesTheInstalledTagAndRefusesAnotherLanguageLater) {
  DictionaryFolder only_us({"en_US"});
  // The bare "en" resolves to en-US because that is the only English dictionary in the folder, and
  // the status reports the tag chosen, not the one asked for.
  auto status = set_user_dictionary_words("w1", "en", {});
  ASSERT_TRUE(status) << status.error();
  EXPECT_EQ(status_json(*status), R"({"kind":"local","language":"en-US"})");
  // The session remembers the resolved tag, so later calls must pass "en-US" in any letter case;
  // the "en" that opened the session no longer matches.
  EXPECT_EQ(check_spelling_batch("w1", {"hello"}, "en").error(), "The book's spelling language has changed");
  EXPECT_TRUE(check_spelling_batch("w1", {"hello"}, "EN-us"));

  auto exact = set_user_dictionary_words("w1", "EN-us", {});
  ASSERT_TRUE(exact);
  EXPECT_EQ(status_json(*exact), R"({"kind":"local","language":"en-US"})");
}

TEST(SystemSpelling, AmbiguousMissingAndBlankLanguages) {
  DictionaryFolder both({"en_GB", "en_US"});
  // With both British and American dictionaries present, "en" does not pick one and is reported
  // unavailable. The requested tag comes back with its surrounding white space trimmed.
  EXPECT_EQ(status_json(*set_user_dictionary_words("w2", " en ", {})),
            R"({"kind":"unavailable","requested":"en"})");
  EXPECT_EQ(status_json(*set_user_dictionary_words("w2", "\u00a0de-DE\u2003", {})),
            R"({"kind":"unavailable","requested":"de-DE"})");
  // A tag of white space only counts as no choice of language and gives "automatic", not
  // "unavailable".
  EXPECT_EQ(status_json(*set_user_dictionary_words("w2", "\u3000", {})), R"({"kind":"automatic"})");
  EXPECT_EQ(check_spelling_batch("w2", {"x"}, "en-GB").error(),
            "This book's system spelling dictionary is not configured");
  // Opens a real session, so that the blank tag on the next line has one to remove; the check
  // after it shows that it is gone.
  ASSERT_TRUE(set_user_dictionary_words("w2", "en-GB", {}));
  EXPECT_EQ(status_json(*set_user_dictionary_words("w2", "  ", {})), R"({"kind":"automatic"})");
  EXPECT_EQ(check_spelling_batch("w2", {"x"}, "en-GB").error(),
            "This book's system spelling dictionary is not configured");
  // Romanian is routed to its own sessions, which is why the same label gives a different error
  // text here.
  EXPECT_EQ(check_spelling_batch("w2", {"x"}, "ro").error(),
            "This book's Romanian dictionary is not configured");
}

TEST(SystemSpelling, OffsetsCountUtf16UnitsAcrossEmojiAndCombiningMarks) {
  DictionaryFolder only_us({"en_US"});
  ASSERT_TRUE(set_user_dictionary_words("w3", "en-US", {"Sorvel"}));
  // 😀 is two UTF-16 units; "cafe\u0301" (e and a combining acute, unknown to en_US) is one
  // word of five units; the woman scientist is a sequence of five units.
  std::string text = "\U0001F600 teh Sorvel cafe\u0301 brwn hello \U0001F469\u200D\U0001F52C wrld";
  // The empty text in the middle must still get an entry of its own, or the results would no
  // longer line up with the texts.
  auto batch = check_spelling_batch("w3", {text, "", "fine words"}, "en-US");
  ASSERT_TRUE(batch) << batch.error();
  ASSERT_EQ(batch->size(), 3u);
  // Counted in UTF-16 units: the emoji takes 0 and 1, so "teh" starts at 3. "Sorvel", at 7 to 12,
  // is an own word and goes unmarked. The decomposed café runs from 14 to 18, "brwn" starts at 20,
  // and the scientist at 31 to 35 puts "wrld" at 37.
  std::vector<SpellingRange> expected = {{3, 3}, {14, 5}, {20, 4}, {37, 4}};
  EXPECT_EQ((*batch)[0], expected);
  EXPECT_TRUE((*batch)[1].empty());
  EXPECT_TRUE((*batch)[2].empty());
}

// A dash (em or en, with or without spaces, or doubled) ends the word before it and starts the
// next; only the misspelt word itself is marked.
TEST(SystemSpelling, DashesAreWordBoundaries) {
  DictionaryFolder both({"en_GB", "en_US"});
  const std::vector<std::string> texts = {"smile\u2014",           "A smile\u2014and then",
                                          "smile\u2013 later",     "\u2014smile\u2014\u2014",
                                          "said\u2015smile\u2012", "smile--she"};
  for (const char* language : {"en-US", "en-GB"}) {
    // The second pass reuses the label, so the en-GB session takes the place of the en-US one.
    ASSERT_TRUE(set_user_dictionary_words("w6", language, {}));
    auto batch = check_spelling_batch("w6", texts, language);
    ASSERT_TRUE(batch) << batch.error();
    for (std::size_t i = 0; i < texts.size(); ++i) EXPECT_TRUE((*batch)[i].empty()) << language << texts[i];
    auto wrong = check_spelling_batch("w6", {"smyle\u2014and"}, language);
    ASSERT_TRUE(wrong);
    // The range ends at the dash: "smyle" is five units, and neither the dash nor "and" is marked.
    EXPECT_EQ((*wrong)[0], (std::vector<SpellingRange>{{0, 5}}));
  }
}

TEST(SystemSpelling, AuthorsWordsAndNullCharacters) {
  DictionaryFolder only_us({"en_US"});
  ASSERT_TRUE(set_user_dictionary_words("w4", "en-US", {"Zarquon"}));
  EXPECT_TRUE((*check_spelling_batch("w4", {"Zarquon"}, "en-US"))[0].empty());
  ASSERT_TRUE(set_user_dictionary_words("w5", "en-US", {}));
  EXPECT_EQ((*check_spelling_batch("w5", {"Zarquon"}, "en-US"))[0].size(), 1u);  // another window
  // The explicit length of 3 keeps the null character; built from the literal alone, the string
  // would end at "a".
  EXPECT_EQ(check_spelling_batch("w5", {std::string("a\0b", 3)}, "en-US").error(),
            "Spelling text contains an invalid null character");
  // Refusing the vocabulary also closes the window's session, so the check that follows finds
  // none, although "w5" had been set up before.
  EXPECT_EQ(set_user_dictionary_words("w5", "en-US", {std::string("a\0b", 3)}).error(),
            "Spelling text contains an invalid null character");
  EXPECT_EQ(check_spelling_batch("w5", {"x"}, "en-US").error(),
            "This book's system spelling dictionary is not configured");
  auto suggestions = suggest_spellings("w4", "Zarquon", "en-US", false);
  ASSERT_TRUE(suggestions);
}

TEST(LiveSpelling, RomanianSessionRemovesTheSystemSession) {
  DictionaryFolder only_us({"en_US"});
  ASSERT_TRUE(set_user_dictionary_words("w6", "en-US", {}));
  // Setting a Romanian language under the same label replaces the English session. The status
  // names ro-RO even though ro-MD was asked for.
  auto status = set_user_dictionary_words("w6", "ro-MD", {});
  ASSERT_TRUE(status) << status.error();
  EXPECT_EQ(status_json(*status), R"({"kind":"local","language":"ro-RO"})");
  EXPECT_EQ(check_spelling_batch("w6", {"hello"}, "en-US").error(),
            "This book's system spelling dictionary is not configured");
  // The session was opened as ro-MD and is used here as "ro": Romanian tags are interchangeable
  // between calls, unlike the English ones above.
  EXPECT_TRUE(check_spelling_batch("w6", {"casă"}, "ro"));
  EXPECT_EQ(apply_native_spelling_action("w6", "anything").error(),
            "Use the system spelling menu on this platform.");
}

}  // namespace
}  // namespace sorvel::spelling
