// What the spelling checkers answer: misspelled ranges in UTF-16 code units (the editor's own
// string offsets) and the status of a window's dictionary.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sorvel::spelling {

struct SpellingRange {
  std::uint32_t start = 0;   // first UTF-16 code unit of the word
  std::uint32_t length = 0;  // UTF-16 code units of the word
  bool operator==(const SpellingRange&) const = default;
};

using BatchResult = std::vector<std::vector<SpellingRange>>;

// The `kind` of a dictionary status; `pinned` and `platformHandled` belong to the vocabulary
// but are never answered by these checkers.
enum class DictionaryKind { pinned, local, automatic, unavailable, platform_handled, unusable };

struct SpellingDictionaryStatus {
  DictionaryKind kind = DictionaryKind::automatic;
  std::string text;  // "language" of pinned and local, "requested" of unavailable and unusable
  bool operator==(const SpellingDictionaryStatus&) const = default;
};

inline constexpr std::size_t kMaxSuggestions = 12;
// A word no dictionary holds: a checker that accepts it cannot find mistakes.
inline constexpr const char* kProbeWord = "zzqvqxzz";

// {"kind":...} with "language" or "requested" where the kind has one.
std::string status_json(const SpellingDictionaryStatus& status);
// [[{"start":S,"length":L},...],...]
std::string batch_json(const BatchResult& batch);
std::string words_json(const std::vector<std::string>& words);

// Unicode scalar values of UTF-8 text, with the UTF-8 byte offset and UTF-16 offset of each;
// invalid bytes read as U+FFFD one byte at a time.
struct Scalar {
  char32_t code = 0;
  std::uint32_t byte = 0;
  std::uint32_t unit = 0;
};
std::vector<Scalar> utf8_scalars(const std::string& text);
// Unicode white space removed at both ends.
std::string trim_white_space(const std::string& text);

}  // namespace sorvel::spelling
