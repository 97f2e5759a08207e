/*
 * Wraps text without font metrics: a width and a size become a character limit, and words are
 * packed greedily up to it. Text is walked as UTF-8, so a break never falls inside a character.
 */
#include "src/export/print/blocks/lines/length_wrap.hpp"

#include <cmath>

#include "model/story/utf.hpp"
#include "src/export/print/context/writer_context.hpp"

namespace sorvel::print {

std::vector<std::string> wrap_words_by_length(std::string_view text, std::size_t limit) {
  std::vector<std::string> lines;
  if (limit == 0) {
    if (!text.empty()) lines.emplace_back(text);
    return lines;
  }
  std::string line;
  std::size_t line_characters = 0;  // the limit counts characters, not UTF-8 bytes
  bool open = false;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t next = at;
    // Past white space.
    while (next < text.size()) {
      // Decoding moves `after`, not `next`, so the first character that isn't white space stays
      // unread for the word scan.
      std::size_t after = next;
      if (!model::utf::is_white_space(model::utf::next(text, after))) break;
      next = after;
    }
    const std::size_t word_start = next;
    std::size_t word_end = word_start;
    while (word_end < text.size()) {
      std::size_t after = word_end;
      if (model::utf::is_white_space(model::utf::next(text, after))) break;
      word_end = after;
    }
    at = word_end;
    // Only white space was left, so no empty word is added.
    if (word_end == word_start) break;
    const std::string_view word = text.substr(word_start, word_end - word_start);
    const std::size_t word_characters = model::utf::character_count(word);
    if (!open) {
      line.assign(word);
      line_characters = word_characters;
      open = true;
    } else if (line_characters + 1 + word_characters > limit) {
      // The 1 counted above is the joining space. With limit 10, "one two three" gives "one two"
      // (3 + 1 + 3 = 7), then "three", as 7 + 1 + 5 = 13 is too long.
      lines.push_back(std::move(line));
      line.assign(word);
      line_characters = word_characters;
    } else {
      line += ' ';
      line += word;
      line_characters += 1 + word_characters;
    }
  }
  if (open) lines.push_back(std::move(line));
  return lines;
}

std::size_t characters_per_line(float width_mm, float size_pt) {
  const float per_character = 0.45f * size_pt * mm_per_pt;
  if (!(per_character > 0)) return 60;
  // For example, 100 mm at 10 pt is 100 / 1.5875, about 62.99, so 62 characters.
  const float fits = std::floor(width_mm / per_character);
  // Never 0, which wrap_words_by_length takes as no limit.
  return fits >= 1 ? static_cast<std::size_t>(fits) : 1;
}

std::vector<std::string> wrap_to_width_by_length(std::string_view text, float width_mm, float size_pt) {
  return wrap_words_by_length(text, characters_per_line(width_mm, size_pt));
}

}  // namespace sorvel::print
