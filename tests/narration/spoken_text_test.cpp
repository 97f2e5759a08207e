/*
 * Checks the steps that turn written text into speech markup. Normalizing replaces typographic
 * characters, escaping makes text fit for XML, and applying pronunciations does both jobs of
 * matching terms and escaping whatever surrounds them. The entries must first pass through
 * order_pronunciations, which the helper here does for each call.
 */
#include "src/domain/narration/spoken_text.hpp"

#include <gtest/gtest.h>

namespace sorvel::domain {
namespace {

TEST(SpokenText, NormalizedForSpeech) {
  // Some literals are split in two because a hex escape takes every hex digit that follows: "\x93"
  // directly before "95" would be read as one oversized escape.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"She said \xE2\x80\x94 quietly\xE2\x80\xA6", "She said, quietly..."},
      {"1990\xE2\x80\x93"
       "95",
       "1990-95"},
      {"\xE2\x80\x98x\xE2\x80\x99 \xE2\x80\x9Cy\xE2\x80\x9D", "'x' \"y\""},
      {"a    b\t\tc", "a b\t\tc"},
      // Only the listed characters change.
      {"\xC2\xABx\xC2\xBB\xC2\xA0y", "\xC2\xABx\xC2\xBB\xC2\xA0y"},
      {"", ""},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(normalize_spoken_text(text), expected) << text;
}

TEST(SpokenText, EscapedForSsml) {
  EXPECT_EQ(escape_ssml("Tom & Jerry's <b> \"q\""), "Tom &amp; Jerry&apos;s &lt;b&gt; &quot;q&quot;");
  // Characters that XML cannot carry at all would make the whole document unreadable.
  EXPECT_EQ(escape_ssml("a\x01"
                        "b\tc\xEF\xBF\xBF"
                        "d\xC3\xA9"),
            "a b\tc d\xC3\xA9");
}

// Takes entries in the order a user might list them, so the tests cover the ordering together with
// the matching.
std::string applied(std::string_view text, const std::vector<model::PronunciationEntry>& entries) {
  return apply_pronunciations(text, order_pronunciations(entries));
}

TEST(SpokenText, PronunciationsApplyToWholeWordsLongestFirst) {
  // The shorter term is listed first on purpose: without the ordering, "Ann" would be tried before
  // "Anna". A letter or digit on either side blocks a match, including the two-byte letter before
  // "Ann", while an apostrophe, bracket or hyphen does not. Case must agree.
  const std::vector<model::PronunciationEntry> ann = {{"Ann", "an", std::nullopt},
                                                      {"Anna", "AH-na", std::nullopt}};
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"Anna met Ann and Annabel",
       R"(<sub alias="AH-na">Anna</sub> met <sub alias="an">Ann</sub> and Annabel)"},
      {"JoAnn, ann, ANN, Ann2, 2Ann, \xC3\x89"
       "Ann",
       "JoAnn, ann, ANN, Ann2, 2Ann, \xC3\x89"
       "Ann"},
      {"Ann's (Ann)-Ann",
       R"(<sub alias="an">Ann</sub>&apos;s (<sub alias="an">Ann</sub>)-<sub alias="an">Ann</sub>)"},
      {"Ann", R"(<sub alias="an">Ann</sub>)"},
      {"<Ann & Bo>", R"(&lt;<sub alias="an">Ann</sub> &amp; Bo&gt;)"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(applied(text, ann), expected) << text;
  EXPECT_EQ(applied("Ann & Bo", {}), "Ann &amp; Bo");
}

TEST(SpokenText, SubstitutedTextIsNeverMatchedAgain) {
  // The alias of one entry holds another term, and two terms overlap: each run of the text is
  // pronounced once, the leftmost term taking it.
  const std::vector<model::PronunciationEntry> entries = {
      {"Zed", "Ann zed", std::nullopt},
      {"Ann", "ahn", std::nullopt},
      {"New York", "noo york", std::nullopt},
      {"York Town", "york town", std::nullopt},
  };
  EXPECT_EQ(applied("Zed and Ann", entries),
            R"(<sub alias="Ann zed">Zed</sub> and <sub alias="ahn">Ann</sub>)");
  // Position wins over length: "New York" starts at 0 and takes the text, although "York Town",
  // starting at 4, is one character longer.
  EXPECT_EQ(applied("New York Town", entries), R"(<sub alias="noo york">New York</sub> Town)");
}

TEST(SpokenText, PronunciationTextsAreEscapedAndPrepared) {
  // Terms are trimmed and normalized like the text, so the curly "O’Neil " finds the straight
  // "O'Neil". "Dr." matches before a space but not in "Dr.Who", where a letter follows. Entries
  // with a blank term or a blank alias are passed over.
  const std::vector<model::PronunciationEntry> entries = {
      {"AT&T", "A T & T \"corp\"", std::nullopt},
      {"O\xE2\x80\x99Neil ", "oh-neel", std::nullopt},  // curly apostrophe, stray space
      {"Dr.", "doctor", std::nullopt},
      {"Bo", "  ", std::nullopt},  // a blank spelling would silence the word
      {" ", "space", std::nullopt},
  };
  EXPECT_EQ(applied("AT&T's O'Neil, Dr. Bo, Dr.Who", entries),
            R"(<sub alias="A T &amp; T &quot;corp&quot;">AT&amp;T</sub>&apos;s )"
            R"(<sub alias="oh-neel">O&apos;Neil</sub>, <sub alias="doctor">Dr.</sub> Bo, Dr.Who)");
}

}  // namespace
}  // namespace sorvel::domain
