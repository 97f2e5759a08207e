// The built-in words for a book's divisions and its contents, by the book's language.
#pragma once

#include <string>
#include <string_view>

#include "model/book/book.hpp"
#include "model/story/story_text.hpp"

namespace sorvel::domain {

// The one rule for a language's key (model/story/story_text.hpp), shared by every label table.
using model::language_primary_subtag;

// The default label for a label key ("chapterLabel", "partLabel", "volumeLabel", "prologueLabel",
// "epilogueLabel", "forewordLabel", "afterwordLabel", "contentsLabel") in the language; English
// for a language without its own words; empty for an unknown key.
std::string terminology_label(std::string_view language, std::string_view key);

// The book's own chapter word, trimmed of Unicode white space, when it has one that is not
// blank; else the default of its language.
std::string chapter_label(const model::Book& book);

// The seven words of the book's divisions, each by the rule of `chapter_label` with its own key.
struct TerminologyLabels {
  std::string chapter;
  std::string part;
  std::string volume;
  std::string prologue;
  std::string epilogue;
  std::string foreword;
  std::string afterword;
};
TerminologyLabels terminology_labels(const model::Book& book);

// The label with its number: "第3章" for "章" in Chinese and Japanese, "제12장" for "장" in Korean,
// else the label, a blank and the number.
std::string numbered_division_label(std::string_view language, std::string_view label, std::string_view number);

}  // namespace sorvel::domain
