// The licence of the colour emoji font whose pictures an EPUB shows, and its place in the package.
#pragma once

#include <string>
#include <string_view>

namespace sorvel::exporting {

inline constexpr std::string_view kEmojiLicenseEntry = "OEBPS/emoji-license.txt";
inline constexpr std::string_view kEmojiLicenseItem =
    "<item id=\"emoji-license\" href=\"emoji-license.txt\" media-type=\"text/plain\"/>";

// The SIL Open Font License text with CRLF line ends.
std::string emoji_license_text();

// The package document with the licence listed in its manifest.
std::string with_emoji_license_item(std::string package);

}  // namespace sorvel::exporting
