// The few Unicode services the hyphenation and the line breaker share, on ICU.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvel::domain {

// Decodes the character at text[i] and advances i; a malformed sequence gives U+FFFD and
// advances by the bytes ICU consumed.
char32_t next_character(std::string_view text, std::size_t& i);
std::size_t count_characters(std::string_view text);

// Whether a cut of text after `offset` bytes falls between two extended grapheme clusters.
bool is_cluster_boundary(std::string_view text, std::size_t offset);
// The offsets of `offsets` that fall between clusters, order kept.
std::vector<std::size_t> cluster_boundaries_only(std::string_view text, std::vector<std::size_t> offsets);

std::string full_lowercase(std::string_view text);
std::string full_uppercase(std::string_view text);
std::string nfc(std::string_view text);

// Words by Unicode word segmentation that hold at least one letter or digit, as byte ranges.
struct TextRange {
  std::size_t begin = 0;
  std::size_t end = 0;
};
std::vector<TextRange> words_of(std::string_view text);

}  // namespace sorvel::domain
