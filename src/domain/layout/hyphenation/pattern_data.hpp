// The TeX hyphenation files carried in the program, as text, by language code.
#pragma once

#include <span>
#include <string_view>

namespace sorvel::domain {

struct HyphenationSource {
  std::string_view code;        // "en-us", "de-1996", ...
  std::string_view patterns;    // one Liang pattern per line
  std::string_view exceptions;  // one word per line, hyphens at its break points
};

// Generated at build time from Debian's texlive-lang-* packages.
std::span<const HyphenationSource> hyphenation_sources();

}  // namespace sorvel::domain
