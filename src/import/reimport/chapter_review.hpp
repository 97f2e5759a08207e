// Pairing the chapters of a changed manuscript with the saved book's chapters, and what the
// author is shown for each pair: word counts, whether the text changed or moved, the block
// positions whose content differs, and the texts side by side.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "json/record.hpp"
#include "json/result.hpp"
#include "json/value.hpp"
#include "model/book/book.hpp"
#include "model/feature/feature.hpp"
#include "src/import/reimport/illustration_table.hpp"

namespace sorvel::importers {

// The chapter sections of the list, in order; every other section is dropped.
std::vector<model::Section> keep_chapter_sections(std::vector<model::Section> sections);
// The chapters directly in the book's section list, in order (through keep_chapter_sections);
// parts, volumes, front and back matter are passed over.
std::vector<model::Chapter> top_level_chapters(const model::Book& book);

// A block's text for comparing and showing, or nothing for a block without text.
std::optional<std::string> content_node_text(const model::ContentNode& node);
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

// One block position whose content differs: the compared forms of the two sides, a side absent
// past the end of its chapter. Written {"block", "existing", "incoming"}, an absent side as null.
struct ReimportBlockChange {
  std::uint64_t block = 0;  // counted from 0
  std::optional<json::Value> existing;
  std::optional<json::Value> incoming;
};
SORVEL_JSON_RECORD(ReimportBlockChange);
// The changed block positions of one chapter and whether its title changed: {"titleChanged",
// "blocks"}.
struct ReimportContentReview {
  bool title_changed = false;
  std::vector<ReimportBlockChange> blocks;
};
SORVEL_JSON_RECORD(ReimportContentReview);
std::string write_reimport_block_change(const ReimportBlockChange& change);
std::string write_reimport_content_review(const ReimportContentReview& review);

// A block as the book file writes it: its numbers keep their written digits (a width of 33.3
// stays 33.3, where the value form would widen the single-precision number).
Result<json::Value> written_block_form(const model::ContentNode& node);

// A chapter's blocks as they are compared: JSON without block and picture ids, each note
// reference replaced by the kind and position of its note. Empty for no chapter.
Result<std::vector<json::Value>> chapter_compare_blocks(const model::Chapter* chapter);

// Whether an incoming chapter pairs with a saved one: "matched" or "new".
enum class ReimportChapterStatus : std::uint8_t { matched, new_chapter };
SORVEL_JSON_ENUM(ReimportChapterStatus);

// One row of the review: an optional member is left out when it has no value.
struct ReimportChapterReview {
  std::uint64_t incoming_index = 0;
  std::string incoming_title;
  std::uint64_t incoming_word_count = 0;
  ReimportChapterStatus status = ReimportChapterStatus::new_chapter;
  std::optional<std::string> matched_section_id;
  std::optional<std::string> existing_title;
  std::optional<std::uint64_t> existing_word_count;
  bool changed = false;
  bool text_changed = false;
  std::optional<ChapterImageReview> images;
  std::optional<ReimportContentReview> content;
  bool reordered = false;
};
SORVEL_JSON_RECORD(ReimportChapterReview);
std::string write_reimport_chapter_review(const ReimportChapterReview& row);

// Fills each row's `content` against the book's chapter named by its `matchedSectionId` (an
// empty chapter when there is none) and sets its `changed`; a row is left as it was when nothing
// differs. A row whose incoming position holds no chapter fails the whole comparison.
Result<void> compare_reviewed_chapters(std::vector<ReimportChapterReview>& reviewed, const model::Book& book,
                                       const std::vector<model::Section>& incoming);

// Fills each row's `images` from its saved chapter (the first top-level chapter with the row's
// `matchedSectionId`) and its incoming chapter (none past the end), and sets the row's `changed`
// when the illustrations changed; a row whose chapters use no illustration of their tables is
// left alone.
Result<void> review_chapter_images(std::vector<ReimportChapterReview>& rows, const model::Book& saved,
                                   const std::vector<model::Chapter>& incoming,
                                   const IllustrationTable& saved_table,
                                   const IllustrationTable& incoming_table);

// A saved chapter that no incoming chapter matched.
struct ReimportExistingChapter {
  std::string section_id;
  std::string title;
  std::uint64_t word_count = 0;
};
SORVEL_JSON_RECORD(ReimportExistingChapter);
std::string write_reimport_existing_chapter(const ReimportExistingChapter& chapter);

// The answer of a re-import preview, written with its keys in this order.
struct ReimportPreview {
  std::vector<ReimportChapterReview> chapters;
  std::vector<ReimportExistingChapter> unmatched_existing;
  std::vector<std::vector<std::string>> incoming_texts;
  std::vector<std::vector<std::string>> existing_texts;  // empty for a new chapter
  model::ReimportReview review;
  std::string book_title;
  std::string book_language;
  std::optional<std::string> branch_label;  // null for the canon book
  std::uint32_t incoming_comments = 0;
  std::uint32_t incoming_comments_dropped = 0;
};
SORVEL_JSON_RECORD(ReimportPreview);
std::string write_reimport_preview(const ReimportPreview& preview);
// The fingerprint as the preview answers it: its seven keys, never the source bytes.
std::string write_reimport_review(const model::ReimportReview& review);

// The rows of the review of a changed manuscript, one per incoming chapter (`changed` as
// `textChanged`, no `images` or `content` yet), with `unmatchedExisting`, `incomingTexts` and
// `existingTexts`; the rest of the preview is the caller's.
ReimportPreview compare_chapters(const std::vector<model::Section>& saved_sections,
                                 const std::vector<model::Chapter>& incoming);

}  // namespace sorvel::importers
