/*
 * Takes trailing copy, version and draft markers off a name in up to four rounds, each handing its
 * shorter title to the next. A round tries a bracketed marker first, then the word after the last
 * separator. meaningful_title_part judges whether the remainder can stand as a title; when neither
 * attempt gives a candidate, the loop ends with the title it had.
 */
#include "src/import/assembly/title_from_filename.hpp"

#include <algorithm>
#include <vector>

#include "json/utf8/ascii_case.hpp"
#include "model/story/utf.hpp"

namespace sorvel::importers {
namespace {

namespace utf = sorvel::model::utf;

constexpr std::string_view kArticles[] = {
    "the", "a",  "an", "el", "la", "los", "las", "lo",   "un",  "una", "unos", "unas", "els", "o",   "os",
    "as",  "um", "uma", "il", "i",  "gli", "uno", "le",  "les", "l",   "du",   "de",   "des", "une", "der",
    "die", "das", "den", "dem", "ein", "eine", "einen", "het", "een", "et", "ett", "en"};

bool is_article(std::string_view word) {
  const std::string lower = json::ascii_lower(word);
  return std::find(std::begin(kArticles), std::end(kArticles), lower) != std::end(kArticles);
}

// Where the last character of a non-empty text begins.
std::size_t last_character_start(std::string_view text) {
  // The text must not be empty, or this index wraps. The loop steps back over at most three
  // continuation bytes, the most a UTF-8 character has.
  std::size_t at = text.size() - 1;
  while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80 && text.size() - at < 4) --at;
  return at;
}

bool is_white_space_at(std::string_view text, std::size_t at) {
  std::size_t i = at;
  return utf::is_white_space(utf::next(text, i));
}

// Trailing white space may be any Unicode White_Space ("Novel\u3000"); the other separators are ASCII.
std::string_view without_trailing_separators(std::string_view text) {
  while (!text.empty()) {
    const std::size_t last = last_character_start(text);
    const char c = text[last];
    if (is_white_space_at(text, last) || (last + 1 == text.size() && std::string_view(",-.;_").find(c) !=
                                                                         std::string_view::npos)) {
      text.remove_suffix(text.size() - last);
    } else {
      break;
    }
  }
  return text;
}

// Words between runs of Unicode White_Space ("Le\u00A0Mans" is two words).
std::vector<std::string_view> words_of(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t start = std::string_view::npos;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t at = i;
    const bool blank = utf::is_white_space(utf::next(text, i));
    if (blank && start != std::string_view::npos) {
      words.push_back(text.substr(start, at - start));
      start = std::string_view::npos;
    } else if (!blank && start == std::string_view::npos) {
      start = at;
    }
  }
  if (start != std::string_view::npos) words.push_back(text.substr(start));
  return words;
}

bool is_word_separator(char c) { return c == ' ' || c == '-' || c == '.' || c == '_'; }

// At most three digits, so a year stays: "Novel 2019" is left whole.
bool short_digits(std::string_view text) {
  return !text.empty() && text.size() <= 3 &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::optional<std::string> meaningful_title_part(std::string_view candidate) {
  const std::string_view kept = without_trailing_separators(candidate);
  if (utf::character_count(kept) <= 1) return std::nullopt;
  for (auto word : words_of(kept))
    if (!is_article(word)) return std::string(kept);
  return std::nullopt;
}

std::optional<std::pair<std::string_view, std::string_view>> split_at_last_separator(std::string_view text) {
  std::size_t at = text.size();
  while (at > 0 && !is_word_separator(text[at - 1])) --at;
  // Separators are single bytes, so cutting at `at - 1` drops just the separator and splits no
  // UTF-8 character.
  if (at == 0 || at == text.size()) return std::nullopt;
  return std::pair{text.substr(0, at - 1), text.substr(at)};
}

std::string title_from_filename(std::string_view name) {
  const std::string_view trimmed = utf::trim(name);
  if (trimmed.empty()) return "";
  std::string title(without_trailing_separators(trimmed));
  // "Manuscript_final_v3" loses "v3" in the first round and "final" in the second; the third finds
  // no separator and stops.
  for (int round = 0; round < 4; ++round) {
    std::optional<std::string> candidate;
    const auto open = title.rfind('(');
    if (!title.empty() && title.back() == ')' && open != std::string::npos) {
      // For "X (copy)" the size is 8 and open is 2, so the four characters from index 3 are taken;
      // "()" gives length 0, never less.
      const std::string inside =
          json::ascii_lower(utf::trim(std::string_view(title).substr(open + 1, title.size() - open - 2)));
      bool marker = short_digits(inside) || inside == "copy";
      if (!marker && inside.rfind("copy", 0) == 0) marker = short_digits(utf::trim(std::string_view(inside).substr(4)));
      // "The (2)" keeps its bracket: only an article would remain, and the split below yields
      // "(2)", which matches no marker.
      if (marker) candidate = meaningful_title_part(std::string_view(title).substr(0, open));
    }
    if (!candidate) {
      auto split = split_at_last_separator(title);
      if (!split) break;
      const std::string tail = json::ascii_lower(split->second);
      // The head still views into title; meaningful_title_part returns a copy, so title can be
      // reassigned afterwards.
      const std::string_view head = split->first;
      const bool version = (tail.rfind("rev", 0) == 0 && short_digits(std::string_view(tail).substr(3))) ||
                           (tail.rfind("ver", 0) == 0 && short_digits(std::string_view(tail).substr(3))) ||
                           (tail.rfind("v", 0) == 0 && short_digits(std::string_view(tail).substr(1)));
      if (tail == "copy" || version) {
        candidate = meaningful_title_part(head);
      } else if (tail == "final" || tail == "draft" || tail == "clean" || tail == "edited" || tail == "revised" ||
                 tail == "formatted") {
        candidate = meaningful_title_part(head);
        // These words can belong to a real title, so more must remain than for a copy mark:
        // "Summer Nights final" is shortened, while "The Long Draft" (two words left, the first an
        // article) and "My Final" (one word of two letters left) stay.
        if (candidate) {
          const auto words = words_of(*candidate);
          const bool keep = words.size() > 2 || (words.size() == 2 && !is_article(words[0])) ||
                            (words.size() == 1 && utf::character_count(words[0]) >= 3);
          if (!keep) candidate.reset();
        }
      } else if (short_digits(tail)) {
        // A bare number may be part of the title, so it goes only behind "copy": "Novel copy 2"
        // gives "Novel", "Novel 12" stays.
        auto again = split_at_last_separator(without_trailing_separators(head));
        if (again && json::ascii_lower(again->second) == "copy")
          candidate = meaningful_title_part(again->first);
      }
    }
    if (!candidate || *candidate == title) break;
    title = *candidate;
  }
  // "---" is stripped to nothing above, so the trimmed name is returned in its place.
  return utf::character_count(title) > 1 ? title : std::string(trimmed);
}

}  // namespace sorvel::importers
