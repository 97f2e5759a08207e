// The names and recurring terms of a book: what counts as a name, what as a term, and which are kept.
#include "src/domain/writing_desk/context_pack.hpp"

#include <gtest/gtest.h>

#include "json/record.hpp"
#include "tests/writing_desk/desk_books.hpp"

namespace sorvel::writing_desk_testing {
namespace {

std::string pack_of(const std::string& nodes) {
  return model::write_context_pack(domain::collect_book_names(book_of(chapter("c1", "One", nodes))));
}

std::string paragraphs(const std::vector<std::string>& texts) {
  std::string out;
  for (std::size_t i = 0; i < texts.size(); ++i)
    out += (i ? "," : "") + paragraph("p" + std::to_string(i), texts[i]);
  return out;
}

TEST(ContextPack, NamesAreCapitalisedWordsInsideSentences) {
  struct Case {
    std::vector<std::string> texts;
    const char* pack;
  };
  const Case cases[] = {
      // Anna only opens sentences; Bob is inside them.
      // (At a sentence start a word can only be a term.)
      {{"Anna met Bob. Anna smiled at Bob! Anna saw Bob."}, R"({"names":["Bob"],"terms":["anna"]})"},
      // The full stop after a title does not end the sentence, and the title is never a name.
      {{"Then Mr. Darcy came; then Mr. Darcy left; then Mr. Darcy sat."},
       R"({"names":["Darcy"],"terms":[]})"},
      // Both apostrophes of a possessive.
      {{"It was Sarah's. It was Sarah\u2019s. It was Sarah's."}, R"({"names":["Sarah"],"terms":[]})"},
      // Capitals only, digits and hyphens are neither names nor terms; iPhone is a term.
      {{"the NASA iPhone R2D2 1984 well-known", "the NASA iPhone R2D2 1984 well-known",
        "the NASA iPhone R2D2 1984 well-known"},
       R"({"names":[],"terms":["iphone"]})"},
      // A term that is also a name (in lower case) is only a name; common words never count.
      {{"the river Thames. Thames water, the thames. See Thames, thames and Thames and thames."},
       R"({"names":["Thames"],"terms":[]})"},
      // Only the fixed common words are left out: "battle", "could" and "friends" are among them;
      // "autumn", "however" and "yesterday" are not.
      {{"autumn battle autumn battle autumn battle"}, R"({"names":[],"terms":["autumn"]})"},
      {{"it could rain, however it could snow, however yesterday could hail, however yesterday",
        "friends friends friends yesterday"},
       R"({"names":[],"terms":["however","yesterday"]})"},
      // Twice is not enough; three times is.
      {{"lantern lantern beacon beacon beacon"}, R"({"names":[],"terms":["beacon"]})"},
      // Every text opens a sentence of its own.
      {{"Keeper", "Keeper", "Keeper"}, R"({"names":[],"terms":["keeper"]})"},
  };
  for (const auto& c : cases) EXPECT_EQ(pack_of(paragraphs(c.texts)), c.pack) << c.texts.front();
}

TEST(ContextPack, CodeRunsAndRedactedTextAreNotCounted) {
  const std::string nodes =
      R"({"kind":"paragraph","id":"p1","runs":[{"text":"signal signal "},{"text":"beacon beacon beacon","code":true},{"text":"signal"}]},)"
      R"({"kind":"Redacted","id":"r1","runs":[{"text":"cipher cipher cipher "},{"text":"secret secret secret"}],)"
      R"("redactedRanges":[{"start":21,"end":41}]})";
  EXPECT_EQ(pack_of(nodes), R"({"names":[],"terms":["cipher","signal"]})");
  EXPECT_EQ(pack_of(""), R"({"names":[],"terms":[]})");
  EXPECT_EQ(model::write_context_pack(domain::collect_book_names(book_of(""))), R"({"names":[],"terms":[]})");
}

TEST(ContextPack, OnlyTheHundredMostFrequentTermsAreKept) {
  // 150 terms of letters only ("waax", "wabx", ...): the first fifty thrice, the rest four times.
  std::string text;
  std::vector<std::string> words;
  for (int i = 0; i < 150; ++i) {
    std::string word = "w";
    word += static_cast<char>('a' + i / 26 % 26);
    word += static_cast<char>('a' + i % 26);
    word += "x";
    words.push_back(word);
    for (int n = 0; n < (i < 50 ? 3 : 4); ++n) text += word + " ";
  }
  auto pack = domain::collect_book_names(book_of(chapter("c1", "One", paragraph("p1", text))));
  ASSERT_EQ(pack.terms.size(), 100u);
  // The hundred seen four times, in byte order; none of the fifty seen three times.
  EXPECT_EQ(pack.terms, std::vector<std::string>(words.begin() + 50, words.end()));
}

}  // namespace
}  // namespace sorvel::writing_desk_testing
