// The context pack of a book: the proper names it uses (capitalised words inside sentences,
// counted as written) and its recurring terms (other words of letters only, longer than three
// bytes, counted in lower case), each kept when seen at least three times, most frequent first.
// It reads the book as the caller holds it, never from disk.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "model/book/book.hpp"
#include "model/reading/reading.hpp"

namespace sorvel::domain {

struct WordToken {
  std::string text;
  bool opens_sentence = false;
};

// The block texts of every chapter in reading order (volumes entered), blocks in order: the runs
// joined (code runs left out; a redacted block's hidden characters taken out), blank texts dropped.
std::vector<std::string> collect_chapter_texts(const std::vector<model::Section>& sections);

// The words of one text, each knowing whether it opened a sentence; every text opens one.
std::vector<WordToken> tokenize_words(std::string_view text);

model::ContextPack collect_book_names(const model::Book& book);

}  // namespace sorvel::domain
