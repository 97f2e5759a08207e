/*
 * Turns an underscore-separated identifier into a spaced label: one loop cuts out the pieces, and
 * a helper raises the first character of each.
 */
#include "src/domain/narration/words_label.hpp"

#include <unicode/locid.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace sorvel::domain {

namespace {

std::string capitalised(std::string_view piece) {
  if (piece.empty()) return {};
  std::int32_t at = 0;
  UChar32 first = 0;
  U8_NEXT(reinterpret_cast<const std::uint8_t*>(piece.data()), at, static_cast<std::int32_t>(piece.size()),
          first);
  // U8_NEXT yields a negative value for malformed UTF-8; the piece then passes through unchanged.
  if (first < 0) return std::string(piece);
  icu::UnicodeString upper(first);
  upper.toUpper(icu::Locale::getRoot());
  std::string out;
  upper.toUTF8String(out);
  // `at` is now the first character's length in bytes: 2 for "élan", so "lan" follows.
  out.append(piece.substr(static_cast<std::size_t>(at)));
  return out;
}

}  // namespace

std::string words_label(std::string_view identifier) {
  std::string label;
  std::size_t start = 0;
  while (true) {
    const std::size_t split = identifier.find('_', start);
    // Only the first piece has start 0, so "_a" becomes " A".
    if (start > 0) label += ' ';
    label += capitalised(
        identifier.substr(start, split == std::string_view::npos ? std::string_view::npos : split - start));
    if (split == std::string_view::npos) break;
    start = split + 1;
  }
  return label;
}

}  // namespace sorvel::domain
