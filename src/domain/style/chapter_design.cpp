/*
 * Supplies the plain comparisons behind the header's templates: names reduced to a comparable key,
 * an EPUB target turned into a store word, and a test for blank links.
 */
#include "src/domain/style/chapter_design.hpp"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>

namespace sorvel::domain {

std::string pov_key(std::string_view text) {
  icu::UnicodeString u =
      icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  int32_t start = 0;
  int32_t end = u.length();
  while (start < end && u_isUWhiteSpace(u.char32At(start))) start = u.moveIndex32(start, 1);
  // For a name of white space alone, start has already met end, so the key is empty and
  // pov_design_id finds no design.
  while (end > start) {
    int32_t prev = u.moveIndex32(end, -1);
    if (!u_isUWhiteSpace(u.char32At(prev))) break;
    end = prev;
  }
  icu::UnicodeString trimmed(u, start, end - start);
  // The root locale keeps keys the same whatever the machine's language; Turkish rules would lower
  // "I" to a dotless letter.
  trimmed.toLower(icu::Locale::getRoot());
  std::string out;
  trimmed.toUTF8String(out);
  return out;
}

std::optional<std::string_view> store_for_target(model::EpubTarget target) {
  switch (target) {
    case model::EpubTarget::kindle:
      return "amazon";
    case model::EpubTarget::apple:
      return "apple";
    case model::EpubTarget::kobo:
      return "kobo";
    case model::EpubTarget::generic:
      return std::nullopt;
  }
  return std::nullopt;
}

bool is_blank(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
  });
}

}  // namespace sorvel::domain
