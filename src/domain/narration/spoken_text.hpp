// The text functions of narration: plain punctuation for speech, SSML escaping, and the book's
// pronunciations as SSML substitutions.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "model/book/pronunciations.hpp"

namespace sorvel::domain {

// Dashes, curly quotation marks and the ellipsis in their plain forms, " , " closed up and runs
// of spaces collapsed.
std::string normalize_spoken_text(std::string_view text);

// The five markup characters as entities. Characters XML cannot hold at all (control characters
// other than tab and line breaks, U+FFFE, U+FFFF) become a space so the document stays readable.
std::string escape_ssml(std::string_view text);

// One pronunciation as it is matched: the term trimmed and prepared like the spoken text, so a
// term typed with a curly apostrophe or a stray space still meets the manuscript's words.
struct SpokenPronunciation {
  std::string term;
  std::string phonetic;
};

// The entries that can be applied, longest term first (in characters); equal lengths keep the
// list's order. Entries with a blank term or a blank phonetic spelling are left out: an empty
// alias would silence the word.
std::vector<SpokenPronunciation> order_pronunciations(const std::vector<model::PronunciationEntry>& entries);

// The text escaped for SSML with every whole-word, case-sensitive occurrence of a term wrapped
// in <sub alias="phonetic">term</sub>. Text is consumed left to right, so a substituted run is
// never matched again and the first (longest) fitting entry wins.
std::string apply_pronunciations(std::string_view text, const std::vector<SpokenPronunciation>& ordered);

}  // namespace sorvel::domain
