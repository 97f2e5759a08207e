/*
 * Unpacks the embedded licence text with uniform line ends and lists it in the package manifest.
 */
#include "src/export/epub/text/emoji_license.hpp"

namespace sorvel::exporting {

// Embedded at build time from emoji-license.txt beside this file.
extern const unsigned char emoji_license_txt[];
extern const std::size_t emoji_license_txt_size;

std::string emoji_license_text() {
  const std::string_view stored(reinterpret_cast<const char*>(emoji_license_txt), emoji_license_txt_size);
  std::string out;
  out.reserve(stored.size() + stored.size() / 40);
  for (std::size_t i = 0; i < stored.size(); ++i) {
    // A line feed already preceded by a carriage return gets no second one.
    if (stored[i] == '\n' && (i == 0 || stored[i - 1] != '\r')) out += '\r';
    out += stored[i];
  }
  return out;
}

std::string with_emoji_license_item(std::string package) {
  constexpr std::string_view close = "</manifest>";
  const std::string replacement = std::string(kEmojiLicenseItem) + "\n" + std::string(close);
  // The replacement itself ends in the closing tag, so the search resumes behind it; otherwise it
  // would find the same tag forever.
  for (auto at = package.find(close); at != std::string::npos; at = package.find(close, at + replacement.size()))
    package.replace(at, close.size(), replacement);
  return package;
}

}  // namespace sorvel::exporting
