// Where one word of running text may break with a hyphen: the TeX pattern set of the book's
// language, the book's own words that never break, and compounds broken only at their hyphens.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "src/domain/layout/hyphenation/pattern_set.hpp"

namespace sorvel::domain {

// The hyphenation state of one exported document; built once and only read afterwards.
struct Hyphenator {
  std::vector<std::string> exception_words;
  std::shared_ptr<const PatternSet> pattern_set;  // absent when the language has none
  bool ascii_letters_only = false;                // English: a word with another letter keeps whole
};

// The code of the pattern set a language tag selects ("en-GB" -> "en-gb", "de-AT" ->
// "de-1996"), or nothing.
std::optional<std::string> hyphenation_code_for_language(std::string_view tag);

// The pattern set of a code, parsed once per process; null for an unknown code.
std::shared_ptr<const PatternSet> pattern_set_for_code(std::string_view code);

Hyphenator hyphenator_for_language(std::string_view tag);
Hyphenator with_hyphenation_exceptions(Hyphenator hyphenator, const std::vector<std::string>& words);
// The hyphenator of one print pass: the patterns of the book's language with its exception words.
Hyphenator setup_hyphenation(std::string_view language, const std::vector<std::string>& exceptions);

// Byte offsets (ascending) after which the word may break. Every offset lies between two
// grapheme clusters, so cutting there never splits a character or a cluster.
std::vector<std::size_t> hyphenate_word(const Hyphenator& hyphenator, std::string_view word);

// The lower case of text when every character lowercases to one character of the same UTF-8
// length (so byte offsets carry over), else nothing.
std::optional<std::string> lowercase_keeping_offsets(std::string_view text);

// The word cut into its hyphenation pieces, as `hyphenation_word` answers.
std::vector<std::string> hyphenation_pieces(std::string_view language, std::string_view word);

}  // namespace sorvel::domain
