// Word counts of a manuscript: of one block, of one outline section, of a whole book. A word is
// a run of characters between Unicode white space; each text part of a block counts alone.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "model/book/book.hpp"

namespace sorvel::domain {

// Headings, code blocks and stat blocks count no words.
std::uint64_t content_node_word_count(const model::ContentNode& node);

// A part divider counts 0; a volume counts its child sections.
std::uint64_t node_word_count(const model::Section& section);

// The book's sections plus those of every box-set book.
std::uint64_t book_word_total(const model::Book& book);

// The same for a stored book text; a text that is not a book counts 0.
std::uint64_t book_word_count(std::string_view book_text);

// Chapters of the book and its box-set books; volumes count their chapters, nothing else counts.
std::uint64_t count_book_chapters(const model::Book& book);

}  // namespace sorvel::domain
