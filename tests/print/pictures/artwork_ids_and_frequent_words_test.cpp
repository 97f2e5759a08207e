// The artwork layers' image ids, and the filter of a book's frequent words with its table of
// common English words.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "src/domain/writing_desk/frequent_words.hpp"
#include "src/export/common/pictures/artwork_image_ids.hpp"

namespace sorvel::print {
namespace {

using domain::common_english_words;
using exporting::collect_artwork_image_asset_ids;
using domain::keep_frequent_word;
using domain::WordEntry;

// Builds settings with one layer for each entry. `emplace` makes the layer list present even when
// `ids` is empty, unlike default settings, and a nullopt entry gives a layer with no image id at
// all, as distinct from an empty one.
model::ExportSettings layers(std::vector<std::optional<std::string>> ids) {
  model::ExportSettings settings;
  auto& list = settings.print.artwork_layers.emplace();
  for (auto& id : ids) {
    model::PrintArtworkLayer layer;
    layer.image_asset_id = std::move(id);
    list.push_back(std::move(layer));
  }
  return settings;
}

TEST(ArtworkImageIds, DistinctIdsInByteOrderWithBlanksSkippedAndSpacesKept) {
  EXPECT_TRUE(collect_artwork_image_asset_ids(model::ExportSettings{}).empty());
  // The last id is an ideographic space and a tab, so blankness is not a matter of ASCII spaces
  // alone.
  EXPECT_TRUE(collect_artwork_image_asset_ids(layers({std::nullopt, "", "   ", "\u3000\t"})).empty());
  // Six layers give three ids: "wave" counts once, the blank one is dropped, and " wave" stays
  // separate because ids are not trimmed. In byte order the space (0x20) comes before "Z" (0x5A)
  // and "w" (0x77).
  const auto ids = collect_artwork_image_asset_ids(layers({"wave", "Zebra", "wave", " wave", "wave", "   "}));
  EXPECT_EQ(ids, (std::set<std::string>{" wave", "Zebra", "wave"}));
}

TEST(FrequentWords, TheTableHasItsRowsInLowerCaseWithFiveWordsTwice) {
  const auto table = common_english_words();
  ASSERT_EQ(table.size(), 1041u);
  std::multiset<std::string_view> rows(table.begin(), table.end());
  std::set<std::string_view> distinct(table.begin(), table.end());
  EXPECT_EQ(distinct.size(), 1036u);
  std::set<std::string_view> twice;
  // The sizes differ by 1041 - 1036 = 5, so five words found more than once means that each of
  // them stands exactly twice.
  for (auto word : distinct)
    if (rows.count(word) > 1) twice.insert(word);
  EXPECT_EQ(twice, (std::set<std::string_view>{"close", "floor", "little", "nor", "such"}));
  for (auto word : table) {
    EXPECT_TRUE(word.size() >= 1 && word.size() <= 13) << word;
    EXPECT_TRUE(std::all_of(word.begin(), word.end(), [](char c) { return c >= 'a' && c <= 'z'; })) << word;
  }
  // The rows keep an order of their own, not the alphabet's, so both ends of the table are pinned.
  // The size assertion above ensures that there are enough rows to compare.
  const std::vector<std::string_view> opening{"a",   "an", "the", "and", "or", "but",
                                              "nor", "so", "yet", "for", "of", "in"};
  EXPECT_TRUE(std::equal(opening.begin(), opening.end(), table.begin()));
  EXPECT_EQ(table[table.size() - 2], "possible");
  EXPECT_EQ(table.back(), "impossible");

  // Its words are the book's common words, no more and no fewer.
  const auto words = domain::common_words();
  // Equal sets alone would hide a repeated word; together with the count of 1036 they show that
  // this list, unlike the table, has none.
  ASSERT_EQ(words.size(), 1036u);
  EXPECT_EQ(distinct, std::set<std::string_view>(words.begin(), words.end()));
  for (auto word : {"could", "would", "first", "friends", "color", "colour", "battle"})
    EXPECT_TRUE(distinct.count(word)) << word;
  for (auto word : {"however", "yesterday", "ago", "despite", "autumn"}) EXPECT_FALSE(distinct.count(word)) << word;
}

TEST(FrequentWords, CountTableAndExclusionsDecideInTurn) {
  const std::unordered_set<std::string> none;
  const std::unordered_set<std::string> names{"elinor", "the"};
  struct Case {
    // A reference, so the sets `none` and `names` must outlive the cases.
    const std::unordered_set<std::string>& excluded;
    WordEntry entry;
    bool kept;
  };
  // Each rule is isolated by a pair differing in one thing: "lighthouse" passes at 3 but not at 2,
  // "The" passes where "the" does not, and "elinor" at 3 is dropped only when the excluded set
  // holds it. A high count does not rescue a common word, as "the" at 50 shows.
  const std::vector<Case> cases{
      {none, {"lighthouse", 2}, false},                              // too rare, however unusual
      {none, {"lighthouse", 3}, true},  {none, {"the", 50}, false},  // a common word
      {none, {"The", 50}, true},                                     // the table is matched exactly
      {none, {"realise", 9}, false},                                 // both spellings are common
      {names, {"elinor", 3}, false},                                 // one of the book's names
      {names, {"lighthouse", 3}, true}, {none, {"elinor", 3}, true},
  };
  for (const auto& c : cases) EXPECT_EQ(keep_frequent_word(c.excluded, c.entry), c.kept) << c.entry.word;
}

}  // namespace
}  // namespace sorvel::print
