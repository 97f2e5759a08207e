#include "src/persistence/world/portable_media/portable_image_links.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <optional>

#include "src/domain/world/markdown/inline_plain_text.hpp"
#include "src/persistence/projects/project_folders.hpp"

namespace sorvel::persistence {
namespace {

bool ascii_punctuation(char c) {
  return (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') || (c >= '{' && c <= '~');
}

std::string unescape_backslashes(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && ascii_punctuation(text[i + 1])) ++i;
    out += text[i];
  }
  return out;
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

struct ParsedImage {
  std::size_t end = 0;  // one past the closing ")"
  std::string text;
  std::string destination;
  std::string title;
};

// An inline image starting at `at` ("!["), as CommonMark reads one; nothing when the text there
// is not an image.
std::optional<ParsedImage> parse_image(std::string_view s, std::size_t at) {
  std::size_t i = at + 2;
  int depth = 1;
  const std::size_t text_start = i;
  for (; i < s.size(); ++i) {
    if (s[i] == '\\') {
      ++i;
      continue;
    }
    if (s[i] == '[') ++depth;
    if (s[i] == ']' && --depth == 0) break;
  }
  if (i >= s.size()) return std::nullopt;
  ParsedImage image;
  // The image's text as a reader shows it, each line break a line feed.
  image.text =
      domain::inline_plain_text(s.substr(text_start, i - text_start), {.markup = false, .line_break = '\n'});
  ++i;
  if (i >= s.size() || s[i] != '(') return std::nullopt;
  ++i;
  while (i < s.size() && is_blank(s[i])) ++i;
  if (i < s.size() && s[i] == '<') {
    const std::size_t start = ++i;
    for (; i < s.size() && s[i] != '>'; ++i) {
      if (s[i] == '\n' || s[i] == '<') return std::nullopt;
      if (s[i] == '\\') ++i;
    }
    if (i >= s.size()) return std::nullopt;
    image.destination = unescape_backslashes(s.substr(start, i - start));
    ++i;
  } else {
    const std::size_t start = i;
    int parens = 0;
    for (; i < s.size() && !is_blank(s[i]); ++i) {
      if (s[i] == '\\') {
        ++i;
        continue;
      }
      if (s[i] == '(') ++parens;
      if (s[i] == ')' && parens-- == 0) break;
    }
    if (i > s.size()) return std::nullopt;
    image.destination = unescape_backslashes(s.substr(start, i - start));
  }
  const std::size_t before_blank = i;
  while (i < s.size() && is_blank(s[i])) ++i;
  if (i < s.size() && (s[i] == '"' || s[i] == '\'' || s[i] == '(') && i > before_blank) {
    const char close = s[i] == '(' ? ')' : s[i];
    const std::size_t start = ++i;
    for (; i < s.size() && s[i] != close; ++i) {
      if (s[i] == '\\') ++i;
    }
    if (i >= s.size()) return std::nullopt;
    image.title = unescape_backslashes(s.substr(start, i - start));
    ++i;
    while (i < s.size() && is_blank(s[i])) ++i;
  }
  if (i >= s.size() || s[i] != ')') return std::nullopt;
  image.end = i + 1;
  return image;
}

// The length of a fence opening a line (three or more ` or ~ after at most three spaces), or 0.
std::size_t fence_at(std::string_view s, std::size_t line_start, char& fence_char) {
  std::size_t i = line_start;
  while (i < s.size() && i - line_start < 3 && s[i] == ' ') ++i;
  if (i >= s.size() || (s[i] != '`' && s[i] != '~')) return 0;
  const char c = s[i];
  std::size_t n = 0;
  while (i + n < s.size() && s[i + n] == c) ++n;
  if (n < 3) return 0;
  fence_char = c;
  return n;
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
  std::string out;
  out.reserve(s.size());
  std::size_t i = 0;
  bool line_start = true;
  std::size_t open_fence = 0;
  char open_fence_char = 0;
  while (i < s.size()) {
    if (line_start) {
      char fence_char = 0;
      const std::size_t fence = fence_at(s, i, fence_char);
      if (open_fence > 0 || fence > 0) {
        // Inside a fenced block (or at its opening line) the whole line is copied as it is.
        const std::size_t end = s.find('\n', i);
        const std::size_t stop = end == std::string_view::npos ? s.size() : end + 1;
        if (open_fence == 0) {
          open_fence = fence;
          open_fence_char = fence_char;
        } else if (fence >= open_fence && fence_char == open_fence_char) {
          open_fence = 0;
        }
        out.append(s.substr(i, stop - i));
        i = stop;
        continue;
      }
    }
    const char c = s[i];
    line_start = c == '\n';
    if (c == '\\' && i + 1 < s.size()) {
      out.append(s.substr(i, 2));
      line_start = s[i + 1] == '\n';
      i += 2;
      continue;
    }
    if (c == '`') {
      std::size_t run = 0;
      while (i + run < s.size() && s[i + run] == '`') ++run;
      const std::string ticks(run, '`');
      std::size_t close = s.find(ticks, i + run);
      while (close != std::string_view::npos && close + run < s.size() && s[close + run] == '`') {
        std::size_t next = close;
        while (next < s.size() && s[next] == '`') ++next;
        close = s.find(ticks, next);
      }
      const std::size_t stop = close == std::string_view::npos ? i + run : close + run;
      out.append(s.substr(i, stop - i));
      line_start = false;
      i = stop;
      continue;
    }
    if (c == '!' && i + 1 < s.size() && s[i + 1] == '[') {
      if (auto image = parse_image(s, i); image && is_safe_asset_name(image->destination)) {
        out += "![" + escape_markdown_text(image->text) + "](<" + std::string(prefix) +
               percent_encode_asset_name(image->destination) + ">";
        if (!image->title.empty()) out += " \"" + escape_image_title(image->title) + "\"";
        out += ")";
        i = image->end;
        continue;
      }
    }
    out += c;
    ++i;
  }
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
