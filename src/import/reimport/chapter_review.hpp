// Pairing the chapters of a changed manuscript with the saved book's chapters, and what the
// author is shown for each pair: word counts, whether the text changed or moved, the block
// positions whose content differs, and the texts side by side.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "json/result.hpp"
#include "json/value.hpp"
#include "model/book/book.hpp"
#include "src/import/reimport/illustration_table.hpp"

namespace sorvel::importers {

// The chapters directly in the book's section list, in order; parts, volumes, front and back
// matter are passed over.
std::vector<model::Chapter> top_level_chapters(const model::Book& book);

// A block's text for comparing and showing, or nothing for a block without text.
std::optional<std::string> content_node_text(const model::ContentNode& node);
std::uint64_t content_node_word_count(const model::ContentNode& node);
std::uint64_t chapter_word_count(const model::Chapter& chapter);
// Block texts with white space collapsed, joined by "\n": spacing never counts as a change.
std::string chapter_compare_text(const model::Chapter& chapter);
// Trimmed block texts, each cut to its first 20,000 characters.
std::vector<std::string> chapter_display_texts(const model::Chapter& chapter);

// For every saved chapter, the position of the incoming chapter it pairs with: same trimmed
// title, then the same title ignoring case, then the same chapter number; each rule in book
// order over the chapters the rules before it left unpaired.
std::vector<std::optional<std::size_t>> match_chapters(const std::vector<model::Chapter>& saved,
                                                       const std::vector<model::Chapter>& incoming);

// The block positions (counted from 1) whose content differs, ids left out, and whether the title
// changed; nothing when the two are the same.
struct BlockChange {
  std::uint64_t block = 0;
  std::optional<json::Value> existing;
  std::optional<json::Value> incoming;
};
struct ChapterChanges {
  bool title_changed = false;
  std::vector<BlockChange> blocks;
};
Result<std::optional<ChapterChanges>> compare_chapter_content(const model::Chapter* saved,
                                                             const model::Chapter& incoming);

// The review of a changed manuscript: the "chapters", "unmatchedExisting", "incomingTexts"
// and "existingTexts" members of the preview, as JSON text in their fixed key order.
struct ChapterReview {
  std::string chapters;
  std::string unmatched_existing;
  std::string incoming_texts;
  std::string existing_texts;
};
// A row whose chapters use pictures of the two tables also carries their "images".
Result<ChapterReview> review_chapters(const model::Book& saved, const std::vector<model::Chapter>& incoming,
                                      const IllustrationTable& saved_table, const IllustrationTable& incoming_table);

}  // namespace sorvel::importers
