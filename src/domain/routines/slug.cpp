#include "src/domain/routines/slug.hpp"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <cstdint>

namespace sorvel::domain {

std::string slugify(std::string_view text) {
  std::string lowered;
  icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())))
      .toLower(icu::Locale::getRoot())
      .toUTF8String(lowered);
  const icu::UnicodeString wide = icu::UnicodeString::fromUTF8(lowered);
  std::string out;
  for (std::int32_t i = 0; i < wide.length();) {
    const UChar32 c = wide.char32At(i);
    i += U16_LENGTH(c);
    // Every other character gives its own "-": "a, b" is "a--b", as stored names have it.
    const bool keep = c == '-' || u_hasBinaryProperty(c, UCHAR_ALPHABETIC) ||
                      u_getIntPropertyValue(c, UCHAR_NUMERIC_TYPE) != U_NT_NONE;
    if (keep)
      icu::UnicodeString(c).toUTF8String(out);
    else
      out.push_back('-');
  }
  const auto first = out.find_first_not_of('-');
  if (first == std::string::npos) return "";
  return out.substr(first, out.find_last_not_of('-') - first + 1);
}

}  // namespace sorvel::domain
