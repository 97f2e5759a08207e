#include "src/domain/layout/hyphenation/hyphenator.hpp"

#include <unicode/uchar.h>

#include <map>
#include <mutex>

#include "model/story/utf.hpp"
#include "src/domain/layout/hyphenation/exception_words.hpp"
#include "src/domain/layout/hyphenation/pattern_data.hpp"
#include "src/domain/layout/hyphenation/unicode_text.hpp"

namespace sorvel::domain {

namespace {

struct Minima {
  std::string_view code;
  unsigned left;
  unsigned right;
};

constexpr Minima minima_by_code[] = {
    {"cs", 2, 3}, {"da", 2, 2}, {"de-1996", 2, 2}, {"en-gb", 2, 3}, {"en-us", 2, 3}, {"es", 2, 2},
    {"fi", 2, 2}, {"fr", 2, 3}, {"is", 2, 2},      {"it", 2, 2},    {"nb", 2, 2},    {"nl", 2, 2},
    {"nn", 2, 2}, {"pl", 2, 2}, {"pt", 2, 3},      {"ro", 2, 2},    {"sv", 2, 2},
};

bool is_letter(char32_t c, bool ascii_only) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
  return !ascii_only && c >= 0xAA && u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC);
}

std::vector<std::size_t> positions_after_hyphens(std::string_view word) {
  std::vector<std::size_t> positions;
  for (std::size_t i = 1; i + 1 < word.size(); ++i) {
    if (word[i] == '-') positions.push_back(i + 1);
  }
  return positions;
}

}  // namespace

std::optional<std::string> hyphenation_code_for_language(std::string_view tag) {
  std::string lowered = full_lowercase(model::utf::trim(tag));
  std::vector<std::string_view> subtags;
  std::string_view rest = lowered;
  while (true) {
    auto cut = rest.find_first_of("_-");
    subtags.push_back(rest.substr(0, cut));
    if (cut == std::string_view::npos) break;
    rest.remove_prefix(cut + 1);
  }
  std::string_view primary = subtags.front();
  if (primary.size() != 2 && primary.size() != 3 && primary.size() != 6 && primary.size() != 8)
    return std::nullopt;
  if (primary == "en") {
    for (std::size_t i = 1; i < subtags.size(); ++i) {
      if (subtags[i] == "gb") return "en-gb";
    }
    return "en-us";
  }
  if (primary == "de") return "de-1996";
  if (primary == "no" || primary == "nb") return "nb";
  for (std::string_view romanian : {"ro", "ron", "rum", "romana", "romanian", "rom\xc3\xa2n\xc4\x83"}) {
    if (primary == romanian) return "ro";
  }
  for (std::string_view code : {"cs", "da", "es", "fi", "fr", "is", "it", "nl", "nn", "pl", "pt", "sv"}) {
    if (primary == code) return std::string(code);
  }
  return std::nullopt;
}

std::shared_ptr<const PatternSet> pattern_set_for_code(std::string_view code) {
  static std::mutex mutex;
  static std::map<std::string, std::shared_ptr<const PatternSet>, std::less<>> loaded;
  std::lock_guard lock(mutex);
  if (auto found = loaded.find(code); found != loaded.end()) return found->second;
  for (const auto& minima : minima_by_code) {
    if (minima.code != code) continue;
    for (const auto& source : hyphenation_sources()) {
      if (source.code != code) continue;
      auto set =
          std::make_shared<const PatternSet>(source.patterns, source.exceptions, minima.left, minima.right);
      loaded.emplace(std::string(code), set);
      return set;
    }
  }
  return nullptr;
}

Hyphenator hyphenator_for_language(std::string_view tag) {
  Hyphenator hyphenator;
  auto code = hyphenation_code_for_language(tag);
  if (!code) return hyphenator;
  hyphenator.pattern_set = pattern_set_for_code(*code);
  hyphenator.ascii_letters_only = *code == "en-us" || *code == "en-gb";
  return hyphenator;
}

Hyphenator with_hyphenation_exceptions(Hyphenator hyphenator, const std::vector<std::string>& words) {
  hyphenator.exception_words = words;
  return hyphenator;
}

Hyphenator setup_hyphenation(std::string_view language, const std::vector<std::string>& exceptions) {
  return with_hyphenation_exceptions(hyphenator_for_language(language), exceptions);
}

std::optional<std::string> lowercase_keeping_offsets(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    std::size_t start = i;
    char32_t c = next_character(text, i);
    if (c < 0x80) {
      out += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
      continue;
    }
    auto original = text.substr(start, i - start);
    auto lowered = full_lowercase(original);
    if (lowered.size() != original.size() || count_characters(lowered) != 1) return std::nullopt;
    out += lowered;
  }
  return out;
}

std::vector<std::size_t> hyphenate_word(const Hyphenator& hyphenator, std::string_view word) {
  if (!hyphenator.pattern_set) return {};
  if (count_characters(word) <= 5) return {};
  if (contains_exception_word(word, hyphenator.exception_words)) return {};
  if (word.find('-') != std::string_view::npos)
    return cluster_boundaries_only(word, positions_after_hyphens(word));

  // The core runs from the first letter to the last; inside it every character is a letter.
  std::size_t core_begin = word.size(), core_end = 0;
  bool other_inside = false;
  std::size_t pending_other = std::string_view::npos;
  for (std::size_t i = 0; i < word.size();) {
    std::size_t start = i;
    char32_t c = next_character(word, i);
    if (is_letter(c, hyphenator.ascii_letters_only)) {
      if (core_begin == word.size()) core_begin = start;
      if (pending_other != std::string_view::npos) other_inside = true;
      core_end = i;
    } else if (core_begin != word.size()) {
      pending_other = start;
    }
  }
  if (core_begin == word.size() || other_inside) return {};
  auto core = word.substr(core_begin, core_end - core_begin);

  std::optional<std::string> lowered;
  if (hyphenator.ascii_letters_only) {
    lowered = full_lowercase(core);
  } else {
    lowered = lowercase_keeping_offsets(core);
  }
  if (!lowered) return {};
  auto positions = hyphenator.pattern_set->positions(*lowered);
  for (auto& p : positions) p += core_begin;
  return cluster_boundaries_only(word, std::move(positions));
}

std::vector<std::string> hyphenation_pieces(std::string_view language, std::string_view word) {
  std::vector<std::string> pieces;
  auto positions = hyphenate_word(hyphenator_for_language(language), word);
  std::size_t from = 0;
  for (auto p : positions) {
    if (p > from) pieces.emplace_back(word.substr(from, p - from));
    from = p;
  }
  if (word.size() > from) pieces.emplace_back(word.substr(from));
  return pieces;
}

}  // namespace sorvel::domain
