// The reading room's two sides of a book: the reading edition (the chapters as plain paragraphs)
// that readers are given, and the placing of their evidence (where they stopped, reread or left
// notes, each known by a fingerprint of its paragraph) back onto the book's current blocks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/book/book.hpp"
#include "model/reading/reading.hpp"

namespace sorvel::domain {

// A chapter in reading order: top-level chapters know their place among the book's top-level
// sections (counting every kind); chapters inside a volume have none.
struct ChapterReference {
  const model::Chapter* chapter = nullptr;
  std::optional<std::uint64_t> position;
};

// Chapters listed, volumes walked (their chapters nested), parts, front and back matter skipped.
std::vector<ChapterReference> collect_reading_chapters(const std::vector<model::Section>& sections);

// The block's running text joined and trimmed of white space; nothing when blank or the block
// kind carries no running text.
std::optional<std::string> block_plain_text(const model::ContentNode& block);

// One chapter per referenced chapter that gives at least one paragraph.
std::vector<model::ReadingChapter> build_reading_chapters(const std::vector<ChapterReference>& chapters);

// Maximal runs of characters that are not Unicode white space.
std::uint64_t count_reading_words(std::string_view text);

// The first 32 hexadecimal digits of the SHA-256 of the text split at white space, joined by one
// space and lower-cased.
std::string paragraph_fingerprint(std::string_view text);

// What the book is: its id and, for an experimental branch, the branch's id.
model::ReadingSource reading_source_of(const model::Book& book);

// The edition with `title` as its title (the book's display title for shared copies).
model::ReadingEdition build_reading_edition(const model::Book& book, std::string title);

// One match per anchor, in the anchors' order.
std::vector<model::AnchorPlacement> match_reader_anchors(const model::Book& book,
                                                           const std::vector<model::Anchor>& anchors);

}  // namespace sorvel::domain
