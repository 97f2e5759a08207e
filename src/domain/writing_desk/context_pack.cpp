/*
 * Turns a book into a list of names and a list of recurring terms. The section tree is flattened
 * into block texts, each text is cut into words that know whether they open a sentence, and the
 * words are then sorted into two counts. The sentence flag links the last two steps, since a
 * capital letter says little about a word that opens a sentence. Names are settled before terms,
 * because the final names filter the terms.
 */
#include "src/domain/writing_desk/context_pack.hpp"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>

#include "model/story/utf.hpp"
#include "src/domain/layout/helpers/node_text_runs.hpp"
#include "src/domain/layout/hyphenation/unicode_text.hpp"
#include "src/domain/writing_desk/frequent_words.hpp"

namespace sorvel::domain {
namespace {

// Lower case and without the full stop, because both lookups pass a lower-cased word. A title
// neither ends a sentence at its full stop nor counts as a name or a term.
constexpr std::array<std::string_view, 31> kTitles{
    "mr",         "mrs",  "ms",       "mx",   "dr",      "prof",   "professor", "sir",
    "dame",       "lady", "lord",     "miss", "madam",   "madame", "captain",   "capt",
    "lieutenant", "lt",   "sergeant", "sgt",  "colonel", "col",    "general",   "gen",
    "major",      "maj",  "reverend", "rev",  "st",      "jr",     "sr"};
constexpr std::array<std::string_view, 7> kAbbreviations{"etc", "vs", "eg", "ie", "mt", "ft", "no"};

template <std::size_t N>
bool listed(const std::array<std::string_view, N>& list, std::string_view word) {
  return std::find(list.begin(), list.end(), word) != list.end();
}

bool ascii_letter(char32_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool ascii_digit(char32_t c) { return c >= '0' && c <= '9'; }
bool unicode_alphabetic(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC); }
bool unicode_numeric(char32_t c) {
  return u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}
// ICU is asked only from U+00AA on, the first alphabetic character beyond ASCII; the letters below
// it are settled by the range test. The numeric test does the same from U+00B2, superscript two.
bool alphabetic(char32_t c) { return ascii_letter(c) || (c >= 0xAA && unicode_alphabetic(c)); }
bool numeric(char32_t c) { return ascii_digit(c) || (c >= 0xB2 && unicode_numeric(c)); }
bool letter_or_digit(char32_t c) { return alphabetic(c) || numeric(c); }
bool joiner(char32_t c) { return c == U'\'' || c == U'-' || c == U'\u2019'; }
bool upper_case(char32_t c) {
  return (c >= 'A' && c <= 'Z') || u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_UPPERCASE);
}
bool lower_case(char32_t c) {
  return (c >= 'a' && c <= 'z') || u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_LOWERCASE);
}

template <class Test>
bool any_character(std::string_view text, Test test) {
  for (std::size_t i = 0; i < text.size();)
    if (test(model::utf::next(text, i))) return true;
  return false;
}
template <class Test>
bool every_character(std::string_view text, Test test) {
  // Holds for empty text too, since no character fails the test.
  return !any_character(text, [&](char32_t c) { return !test(c); });
}

// The characters of `text` (counted as code points) outside the ranges.
std::string without_ranges(std::string_view text, const std::vector<model::RedactedRange>& ranges) {
  std::string out;
  // The two counters run in different units: i in bytes, position in code points. With the text
  // "aéb" and the range 1 to 2, both bytes of é are skipped and "ab" remains. The end of a range
  // is exclusive, and ranges may overlap or stand in any order.
  std::uint64_t position = 0;
  for (std::size_t i = 0; i < text.size(); ++position) {
    const std::size_t at = i;
    model::utf::next(text, i);
    const bool hidden = std::any_of(ranges.begin(), ranges.end(), [&](const model::RedactedRange& range) {
      return position >= range.start && position < range.end;
    });
    if (!hidden) out.append(text.substr(at, i - at));
  }
  return out;
}

std::optional<std::string> block_text(const model::ContentNode& block) {
  std::string joined;
  if (const auto* redacted = std::get_if<model::RedactedBlock>(&block)) {
    // The ranges count across the whole block, so the runs must be joined before anything is cut.
    for (const auto& run : redacted->runs) joined += run.text;
    joined = without_ranges(joined, redacted->redacted_ranges);
  } else {
    auto runs = content_node_text_runs(block);
    if (!runs) return std::nullopt;
    for (const auto& run : runs->runs)
      if (!run.code.value_or(false)) joined += run.text;
  }
  if (model::utf::is_blank(joined)) return std::nullopt;
  return joined;
}

void collect_texts(const std::vector<model::Section>& sections, std::vector<std::string>& out) {
  for (const auto& section : sections)
    std::visit(
        [&](const auto& entry) {
          using T = std::decay_t<decltype(entry)>;
          if constexpr (std::is_same_v<T, model::Chapter>) {
            for (const auto& block : entry.nodes)
              if (auto text = block_text(block)) out.push_back(std::move(*text));
          } else if constexpr (std::is_same_v<T, model::Volume>) {
            collect_texts(entry.sections, out);
          }
        },
        static_cast<const model::Section::variant&>(section));
}

// Drops a final possessive 's (straight or curly apostrophe).
std::string_view without_possessive(std::string_view token) {
  if (token.ends_with("'s")) return token.substr(0, token.size() - 2);
  // The curly apostrophe takes three bytes in UTF-8, and the s makes four.
  if (token.ends_with("\u2019s")) return token.substr(0, token.size() - 4);
  return token;
}

using Counts = std::unordered_map<std::string, std::size_t>;

// Every counted word, most frequent first, then in byte order.
std::vector<std::pair<std::string, std::size_t>> ranked(const Counts& counts) {
  std::vector<std::pair<std::string, std::size_t>> out(counts.begin(), counts.end());
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
    // The words are distinct map keys, so the tie-break gives a complete order and the result does
    // not depend on how the hash map iterates.
    return a.second != b.second ? a.second > b.second : a.first < b.first;
  });
  return out;
}

// Words counted at least three times, in rank order.
std::vector<std::string> frequent(const Counts& counts) {
  std::vector<std::string> out;
  for (auto& [word, count] : ranked(counts))
    if (count >= 3) out.push_back(std::move(word));
  return out;
}

}  // namespace

std::vector<std::string> collect_chapter_texts(const std::vector<model::Section>& sections) {
  std::vector<std::string> out;
  collect_texts(sections, out);
  return out;
}

std::vector<WordToken> tokenize_words(std::string_view text) {
  std::vector<WordToken> tokens;
  std::string word;
  bool sentence_start = true;
  std::size_t since_sentence = 0;  // tokens made since the sentence began
  auto end_word = [&] {
    // A run of joiners alone, such as a double hyphen, makes no word and leaves the sentence state
    // as it was.
    if (!word.empty() && any_character(word, letter_or_digit)) {
      tokens.push_back({word, sentence_start});
      sentence_start = false;
      ++since_sentence;
    }
    word.clear();
  };
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t at = i;
    const char32_t c = model::utf::next(text, i);
    if (letter_or_digit(c) || joiner(c)) {
      word.append(text.substr(at, i - at));
      continue;
    }
    end_word();
    bool ends = false;
    if (c == U'!' || c == U'?' || c == U'\u2026') {
      ends = since_sentence > 0;
    } else if (c == U'.' && since_sentence > 0) {
      // In "Mr. Hale left. Anna" the stop after Mr is passed over and the one after left ends the
      // sentence, so Mr and Anna open sentences and Hale does not. The test of since_sentence also
      // guarantees that back() has a token to return.
      const std::string last = full_lowercase(tokens.back().text);
      ends = !listed(kTitles, last) && !listed(kAbbreviations, last);
    }
    if (ends) {
      sentence_start = true;
      since_sentence = 0;
    }
  }
  // Text that stops without punctuation still has its last word pending.
  end_word();
  return tokens;
}

model::ContextPack collect_book_names(const model::Book& book) {
  Counts names, terms;
  for (const std::string& text : collect_chapter_texts(book.sections)) {
    for (const WordToken& token : tokenize_words(text)) {
      const std::string_view word = without_possessive(token.text);
      // The length test also drops a bare 's, which is empty once the possessive is gone, before
      // its first character is read below.
      if (word.size() < 2 || any_character(word, numeric)) continue;
      const std::string lower = full_lowercase(word);
      if (listed(kTitles, lower)) continue;
      std::size_t first = 0;
      // Inside a sentence a capitalised word is a name if it also has a lower-case letter; one all
      // in capitals is counted nowhere. A capitalised opening word falls through to the terms in
      // lower case.
      if (upper_case(model::utf::next(word, first)) && !token.opens_sentence) {
        if (any_character(word, lower_case)) ++names[std::string(word)];
        continue;
      }
      if (lower.size() > 3 && every_character(lower, alphabetic)) ++terms[lower];
    }
  }
  model::ContextPack pack;
  pack.names = frequent(names);
  std::unordered_set<std::string> name_set;
  // Terms are lower case, so the names must be too. Without this set, Anna counted as anna at
  // sentence openings could come back as a term.
  for (const auto& name : pack.names) name_set.insert(full_lowercase(name));
  for (auto& [term, count] : ranked(terms)) {
    // The limit is on terms accepted, not terms examined; the ranking means the most frequent ones
    // are kept.
    if (pack.terms.size() == 100) break;
    if (!keep_frequent_word(name_set, WordEntry{term, count})) continue;
    // Moved only now, since the entry passed to the filter holds a view of term.
    pack.terms.push_back(std::move(term));
  }
  return pack;
}

}  // namespace sorvel::domain
