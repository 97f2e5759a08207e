// Note calls in a list item, read back by pdftotext -bbox: raised above the item's words and told
// apart from a call beside them, as a paragraph's are.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/print/printed_blocks.hpp"

namespace sorvel::print {
namespace {

// Prints a bulleted and then a numbered list, each with one item holding three footnote calls, and
// compares the word boxes read back from the page. A call must end higher than the word it follows
// and start no further left than that word's end, and two calls side by side must read as "1,2"
// rather than run together. The footnote blocks go in after the list, with ids matching the runs'
// references.
model::TextRun text(const std::string& words, std::optional<std::string> note = std::nullopt) {
  model::TextRun run;
  run.text = words;
  run.footnote_ref = std::move(note);
  return run;
}

model::ContentNode footnote(const std::string& id, const std::string& marker) {
  model::FootnoteNode note;
  note.id = id;
  note.marker = marker;
  note.content = {text("Note " + marker + ".")};
  return model::ContentNode{note};
}

TEST(ListNoteCalls, AListItemsCallsAreRaisedAndToldApart) {
  for (const char* type : {"bullet", "numbered"}) {
    model::ListBlock list;
    list.id = "list";
    list.list_type = type;
    model::ListItem item;
    item.runs = {text("harbour"),    text("1", "n1"), text("2", "n2"),
                 text(" then quay"), text("3", "n3"), text(" end")};
    list.items = {item};
    test_support::PrintedBlocks printed(
        std::string("list-calls-") + type,
        {model::ContentNode{list}, footnote("n1", "1"), footnote("n2", "2"), footnote("n3", "3")});
    ASSERT_TRUE(printed.exported) << printed.exported.error();
    const int page = printed.page_with("harbour");
    ASSERT_GT(page, 0);
    const auto words = test_support::every_word_box(printed.pdf.string(), page);
    std::vector<std::string> texts;
    for (const auto& [word, box] : words) texts.push_back(word);
    // Finds a word by exact match. A miss is recorded as a failure and returns words.size(), an
    // index the ASSERT_LT below rejects before any box is read.
    const auto at = [&](const std::string& word) {
      for (std::size_t i = 0; i < words.size(); ++i)
        if (words[i].first == word) return i;
      ADD_FAILURE() << type << ": no word " << word << " among " << ::testing::PrintToString(texts);
      return words.size();
    };
    const std::size_t harbour = at("harbour"), pair = at("1,2"), quay = at("quay"), single = at("3");
    ASSERT_LT(std::max({harbour, pair, quay, single}), words.size());
    for (const auto& [call, word] : {std::pair{pair, harbour}, std::pair{single, quay}}) {
      // Page y grows downwards, so with the word's bottom at 100 the call's must lie above 99.
      EXPECT_LT(words[call].second.y_max, words[word].second.y_max - 1)
          << type << ": " << words[call].first << " is not raised";
      EXPECT_GE(words[call].second.x_min, words[word].second.x_max - 0.1)
          << type << ": the call overprints its word";
    }
  }
}

}  // namespace
}  // namespace sorvel::print
