#include "src/domain/layout/hyphenation/exception_words.hpp"

#include "src/domain/layout/hyphenation/unicode_text.hpp"

namespace sorvel::domain {

std::string exception_match_key(std::string_view text) { return full_lowercase(nfc(text)); }

bool contains_exception_word(std::string_view text, const std::vector<std::string>& exceptions) {
  if (exceptions.empty()) return false;
  std::vector<std::string> keys;
  keys.reserve(exceptions.size());
  for (const auto& entry : exceptions) keys.push_back(exception_match_key(entry));
  for (auto word : words_of(text)) {
    auto key = exception_match_key(text.substr(word.begin, word.end - word.begin));
    for (const auto& entry : keys) {
      if (entry == key) return true;
    }
  }
  return false;
}

}  // namespace sorvel::domain
