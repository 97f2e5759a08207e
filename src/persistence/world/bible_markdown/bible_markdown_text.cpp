/*
 * Turns plain text into Markdown source that shows the same characters, either inside one line or
 * as a block of its own. A block goes through a fixed chain: line ends are unified, the two ends
 * trimmed, the text cut at line feeds, each line escaped, and the lines joined again with hard
 * breaks. Inline text skips the trimming and turns line feeds into spaces instead. The functions
 * share no state and return new strings.
 */
#include "src/persistence/world/bible_markdown/bible_markdown_text.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <vector>

namespace sorvel::persistence {
namespace {

bool is_markdown_special(char c) {
  switch (c) {
    case '!':
    case '#':
    case '&':
    case '*':
    case '<':
    case '>':
    case '[':
    case '\\':
    case ']':
    case '_':
    case '`':
    case '|':
    case '~':
      return true;
    default:
      return false;
  }
}

bool is_trimmed_space(UChar32 c) { return c == 0xFEFF || u_isUWhiteSpace(c); }

// The text without Unicode white space and byte-order marks at either end; invalid UTF-8 is kept.
std::string_view trim_block(std::string_view text) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  std::int32_t start = 0;
  while (start < length) {
    std::int32_t next = start;
    UChar32 c;
    U8_NEXT(data, next, length, c);
    // ICU's macros set c to a negative value on ill-formed UTF-8, so trimming stops there and
    // those bytes stay in the text.
    if (c < 0 || !is_trimmed_space(c)) break;
    start = next;
  }
  std::int32_t end = length;
  while (end > start) {
    std::int32_t previous = end;
    UChar32 c;
    U8_PREV(data, start, previous, c);
    if (c < 0 || !is_trimmed_space(c)) break;
    end = previous;
  }
  return text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
}

}  // namespace

std::string normalize_line_ends(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      out += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string escape_markdown_specials(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (char c : text) {
    if (is_markdown_special(c)) out += '\\';
    out += c;
  }
  return out;
}

std::string markdown_inline_text(std::string_view text) {
  std::string line = normalize_line_ends(text);
  for (char& c : line) {
    if (c == '\n') c = ' ';
  }
  return escape_markdown_specials(line);
}

std::string escape_markdown_line(std::string_view line) {
  std::string escaped = escape_markdown_specials(line);
  std::size_t digits = 0;
  while (digits < escaped.size() && escaped[digits] >= '0' && escaped[digits] <= '9') ++digits;
  // "12. May" has two digits, then a dot and a space, so the backslash goes in at index 2 and
  // gives "12\. May". "3.5" has no blank after the dot and stays as it is.
  const bool list_number =
      digits > 0 && digits < escaped.size() && (escaped[digits] == '.' || escaped[digits] == ')') &&
      (digits + 1 == escaped.size() || escaped[digits + 1] == ' ' || escaped[digits + 1] == '\t');
  if (list_number) {
    escaped.insert(digits, 1, '\\');
  } else if (!escaped.empty() && (escaped[0] == '+' || escaped[0] == '-' || escaped[0] == '=')) {
    escaped.insert(0, 1, '\\');
  }
  std::string out;
  std::size_t i = 0;
  // Comes after the escaping, which would otherwise put backslashes before the & and # of these
  // references.
  for (; i < escaped.size() && (escaped[i] == ' ' || escaped[i] == '\t'); ++i) {
    out += escaped[i] == ' ' ? "&#32;" : "&#9;";
  }
  out.append(escaped, i, std::string::npos);
  return out;
}

std::string markdown_block_text(std::string_view text) {
  // Held in a named string because trimmed is a view into it.
  const std::string normalized = normalize_line_ends(text);
  const std::string_view trimmed = trim_block(normalized);
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = trimmed.find('\n', start);
    lines.push_back(
        escape_markdown_line(trimmed.substr(start, end == std::string_view::npos ? end : end - start)));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += '\n';
    out += lines[i];
    // A line of two spaces is "&#32;&#32;" by now, so it counts as filled and gets a hard break
    // instead of parting two paragraphs.
    if (!lines[i].empty() && i + 1 < lines.size() && !lines[i + 1].empty()) out += '\\';
  }
  return out;
}

}  // namespace sorvel::persistence
