/*
 * Builds and rewrites Markdown image links so that they point at World pictures under a given
 * prefix. is_safe_asset_name decides which references become links; the alt text, the target and
 * the title each go through their own escaping, since each stands in a different place in the
 * Markdown. The functions share no state and return new strings.
 */
#include "src/persistence/world/portable_media/portable_image_links.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "src/persistence/projects/project_folders.hpp"
#include "src/persistence/world/markdown/markdown_scan.hpp"

namespace sorvel::persistence {
namespace {

bool ascii_punctuation(char c) {
  return (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') || (c >= '{' && c <= '~');
}

}  // namespace

bool is_safe_asset_name(std::string_view name) {
  if (name.empty() || name.size() > 255 || name == "." || name == "..") return false;
  // Catches names made only of Unicode spaces, which the empty test lets through.
  if (trim_unicode_space(std::string(name)).empty()) return false;
  const auto* data = reinterpret_cast<const std::uint8_t*>(name.data());
  const auto length = static_cast<std::int32_t>(name.size());
  for (std::int32_t i = 0; i < length;) {
    UChar32 c;
    // U8_NEXT moves i past one character and gives a negative c for ill-formed UTF-8, so invalid
    // text is refused as well.
    U8_NEXT(data, i, length, c);
    if (c < 0) return false;
    if (c == '/' || c == ':' || c == '\\' || c < 0x20 || (c >= 0x7F && c <= 0x9F)) return false;
  }
  return true;
}

std::string escape_markdown_text(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (ascii_punctuation(c)) out += '\\';
    out += c;
  }
  return out;
}

std::string percent_encode_asset_name(std::string_view name) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  for (char ch : name) {
    const auto c = static_cast<unsigned char>(ch);
    // Compared and shifted as unsigned, since a negative char would index outside hex. A space
    // becomes "%20", and "é", the bytes C3 A9, becomes "%C3%A9".
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~') {
      out += ch;
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 0xF];
    }
  }
  return out;
}

std::string world_image_markdown(std::string_view reference, std::string_view alt, std::string_view prefix) {
  if (!is_safe_asset_name(reference)) {
    return "Image reference retained in world.json: " + escape_markdown_text(reference);
  }
  return "![" + escape_markdown_text(alt) + "](<" + std::string(prefix) +
         percent_encode_asset_name(reference) + ">)";
}

std::string rewrite_markdown_image_links(std::string_view s, std::string_view prefix) {
  // Images are found as CommonMark reads them: none in code or raw HTML, reference forms too.
  std::vector<ScannedImage> images = scan_markdown(s, false).images;
  // The copying below moves forward only, so it needs the images in the order of their start.
  std::stable_sort(images.begin(), images.end(),
                   [](const ScannedImage& a, const ScannedImage& b) { return a.span.start < b.span.start; });
  std::string out;
  out.reserve(s.size());
  std::size_t copied = 0;
  for (const ScannedImage& image : images) {
    if (image.span.start < copied) continue;  // inside a picture already written
    // Skipped without moving copied, so the original text goes out with the next stretch, and a
    // picture nested in this one's alt text can still be rewritten.
    if (!is_safe_asset_name(image.destination)) continue;
    const std::string& alt = image.alt;
    out.append(s.substr(copied, image.span.start - copied));
    out += "![" + escape_markdown_text(alt) + "](<" + std::string(prefix) +
           percent_encode_asset_name(image.destination) + ">";
    if (!image.title.empty()) out += " \"" + escape_image_title(image.title) + "\"";
    out += ")";
    copied = image.span.end;
  }
  out.append(s.substr(copied));
  return out;
}

// Works in one pass, so the ampersands it writes are not escaped again. A title holding the
// literal text &quot; becomes &amp;quot; and reads back as typed.
std::string escape_image_title(std::string_view title) {
  std::string out;
  for (char c : title) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '\\':
        out += "&#92;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\n':
        out += "&#10;";
        break;
      case '\r':
        out += "&#13;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace sorvel::persistence
