#include "src/persistence/world/portable_media/portable_image_links.hpp"

#include <md4c.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "src/domain/world/markdown/inline_plain_text.hpp"
#include "src/persistence/projects/project_folders.hpp"
#include "src/persistence/world/markdown/markdown_entities.hpp"
#include "src/persistence/world/markdown/markdown_scan.hpp"

namespace sorvel::persistence {
namespace {

bool ascii_punctuation(char c) {
  return (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') || (c >= '{' && c <= '~');
}

// An attribute of the parser (a destination) as the reader sees it: references decoded.
std::string attribute_text(const MD_ATTRIBUTE& attribute) {
  std::string out;
  if (!attribute.text) return out;
  for (int i = 0; attribute.substr_offsets[i] < attribute.size; ++i) {
    const std::string_view piece(attribute.text + attribute.substr_offsets[i],
                                 attribute.substr_offsets[i + 1] - attribute.substr_offsets[i]);
    if (attribute.substr_types[i] == MD_TEXT_ENTITY)
      append_character_reference(out, piece);
    else if (attribute.substr_types[i] == MD_TEXT_NULLCHAR)
      out += "\xEF\xBF\xBD";
    else
      out.append(piece);
  }
  return out;
}

// Each outermost picture of the text, in reading order, with its destination and its alt text
// as CommonMark gives it: text, code and decoded references, a line feed for each line break,
// nothing of raw HTML; the pictures nested in it add their own text.
struct ParsedImage {
  std::string destination;
  std::string alt;
};

struct ImageCollector {
  std::vector<ParsedImage> images;
  int depth = 0;
};

int enter_span(MD_SPANTYPE type, void* detail, void* user) {
  auto& collector = *static_cast<ImageCollector*>(user);
  if (type != MD_SPAN_IMG) return 0;
  if (collector.depth++ == 0)
    collector.images.push_back({attribute_text(static_cast<MD_SPAN_IMG_DETAIL*>(detail)->src), {}});
  return 0;
}

int leave_span(MD_SPANTYPE type, void*, void* user) {
  if (type == MD_SPAN_IMG) --static_cast<ImageCollector*>(user)->depth;
  return 0;
}

int block_event(MD_BLOCKTYPE, void*, void*) { return 0; }

int text_event(MD_TEXTTYPE type, const MD_CHAR* data, MD_SIZE size, void* user) {
  auto& collector = *static_cast<ImageCollector*>(user);
  if (collector.depth == 0) return 0;
  std::string& alt = collector.images.back().alt;
  const std::string_view piece(data, size);
  switch (type) {
    case MD_TEXT_NORMAL:
    case MD_TEXT_CODE:
      alt.append(piece);
      break;
    case MD_TEXT_ENTITY:
      append_character_reference(alt, piece);
      break;
    case MD_TEXT_NULLCHAR:
      alt += "\xEF\xBF\xBD";
      break;
    case MD_TEXT_BR:
    case MD_TEXT_SOFTBR:
      alt += '\n';
      break;
    default:  // raw HTML is markup, not words
      break;
  }
  return 0;
}

std::vector<ParsedImage> parsed_images(std::string_view text) {
  ImageCollector collector;
  MD_PARSER parser{};
  parser.flags = 0;  // CommonMark itself
  parser.enter_block = block_event;
  parser.leave_block = block_event;
  parser.enter_span = enter_span;
  parser.leave_span = leave_span;
  parser.text = text_event;
  if (md_parse(text.data(), static_cast<MD_SIZE>(text.size()), &parser, &collector) != 0) return {};
  return std::move(collector.images);
}

}  // namespace

bool is_safe_asset_name(std::string_view name) {
  if (name.empty() || name.size() > 255 || name == "." || name == "..") return false;
  if (trim_unicode_space(std::string(name)).empty()) return false;
  const auto* data = reinterpret_cast<const std::uint8_t*>(name.data());
  const auto length = static_cast<std::int32_t>(name.size());
  for (std::int32_t i = 0; i < length;) {
    UChar32 c;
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

std::string portable_image_markdown(std::string_view reference, std::string_view alt,
                                    std::string_view prefix) {
  if (!is_safe_asset_name(reference)) {
    return "Image reference retained in world.json: " + escape_markdown_text(reference);
  }
  return "![" + escape_markdown_text(alt) + "](<" + std::string(prefix) +
         percent_encode_asset_name(reference) + ">)";
}

std::string rewrite_markdown_image_links(std::string_view s, std::string_view prefix) {
  // Images are found as CommonMark reads them: none in code or raw HTML, reference forms too.
  std::vector<ScannedImage> images = scan_markdown(s, false).images;
  std::stable_sort(images.begin(), images.end(),
                   [](const ScannedImage& a, const ScannedImage& b) { return a.span.start < b.span.start; });
  // The scanner gives where each picture stands; the parser gives its alt text. Both read the
  // text as CommonMark, so their pictures come in the same order.
  const std::vector<ParsedImage> parsed = parsed_images(s);
  std::size_t next_parsed = 0;
  std::string out;
  out.reserve(s.size());
  std::size_t copied = 0;
  for (const ScannedImage& image : images) {
    if (image.span.start < copied) continue;  // inside a picture already written
    auto match = std::find_if(parsed.begin() + static_cast<std::ptrdiff_t>(next_parsed), parsed.end(),
                              [&](const ParsedImage& p) { return p.destination == image.destination; });
    std::optional<std::string> parsed_alt;
    if (match != parsed.end()) {
      parsed_alt = match->alt;
      next_parsed = static_cast<std::size_t>(match - parsed.begin()) + 1;
    }
    if (!is_safe_asset_name(image.destination)) continue;
    // The image's text as a reader shows it, each line break a line feed.
    const std::string alt =
        parsed_alt ? *parsed_alt
                   : domain::inline_plain_text(s.substr(image.text.start, image.text.end - image.text.start),
                                               {.markup = false, .line_break = '\n'});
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
