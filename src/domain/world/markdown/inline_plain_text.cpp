/*
 * Turns inline Markdown into plain words in one pass from left to right, without building a tree.
 * Each branch looks at the current character, appends what a reader would see and moves the
 * position past what it consumed; output is not read again as markup. The helpers measure the
 * longer constructs, such as angle brackets, link destinations and entities, so that the main loop
 * can step over them.
 */
#include "src/domain/world/markdown/inline_plain_text.hpp"

#include <algorithm>
#include <optional>
#include <utility>

namespace sorvel::domain {
namespace {

bool is_ascii_punctuation(char c) {
  return (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) ||
         (c >= 0x7B && c <= 0x7E);
}

bool ascii_word(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// "<" + a tag or an autolink; answers the end and whether it is an autolink.
std::optional<std::pair<std::size_t, bool>> angle_span(std::string_view text, std::size_t at) {
  const std::size_t close = text.find('>', at);
  if (close == std::string_view::npos) return std::nullopt;
  const std::string_view inner = text.substr(at + 1, close - at - 1);
  // Text with a blank inside cannot be an autolink, but may be a tag with attributes. In "a < b >
  // c" the inner text starts with a blank, so it is no tag and the "<" stays.
  if (inner.empty() || inner.find_first_of(" \t\n<") != std::string_view::npos) {
    const char first = inner.empty() ? ' ' : inner.front();
    const bool tag = ascii_word(first) || first == '/' || first == '!' || first == '?';
    if (!tag) return std::nullopt;
    return std::make_pair(close + 1, false);
  }
  std::size_t scheme = 0;
  while (scheme < inner.size() &&
         (ascii_word(inner[scheme]) || inner[scheme] == '+' || inner[scheme] == '.' || inner[scheme] == '-'))
    ++scheme;
  // A scheme needs at least two characters before its colon; an "@" marks a mail address.
  const bool autolink = (scheme >= 2 && scheme < inner.size() && inner[scheme] == ':') ||
                        inner.find('@') != std::string_view::npos;
  const char first = inner.front();
  if (!autolink && !(ascii_word(first) || first == '/' || first == '!' || first == '?')) return std::nullopt;
  return std::make_pair(close + 1, autolink);
}

// Where the destination of a link whose "(" stands at `at` ends: one past its ")".
std::size_t after_destination(std::string_view text, std::size_t at) {
  // Counts nested parentheses so that a destination such as "(a(b)c)" ends at its last one. An
  // escaped character is skipped and does not count; without a closing parenthesis the rest of the
  // text is consumed.
  int depth = 1;
  for (std::size_t i = at + 1; i < text.size(); ++i) {
    if (text[i] == '\\') {
      ++i;
    } else if (text[i] == '(') {
      ++depth;
    } else if (text[i] == ')' && --depth == 0) {
      return i + 1;
    }
  }
  return text.size();
}

// The entity `text` begins with, of the four the rules resolve, and its length.
std::optional<std::pair<char, std::size_t>> common_entity(std::string_view text) {
  if (text.starts_with("&amp;")) return std::make_pair('&', std::size_t{5});
  if (text.starts_with("&lt;")) return std::make_pair('<', std::size_t{4});
  if (text.starts_with("&gt;")) return std::make_pair('>', std::size_t{4});
  if (text.starts_with("&quot;")) return std::make_pair('"', std::size_t{6});
  return std::nullopt;
}

}  // namespace

std::string inline_plain_text(std::string_view text, PlainTextRules rules) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c == '\\' && i + 1 < text.size() && is_ascii_punctuation(text[i + 1])) {
      out += text[i + 1];
      i += 2;
    } else if (c == '\\' && i + 1 < text.size() && (text[i + 1] == '\n' || text[i + 1] == '\r')) {
      // Just the backslash is dropped here; the next round handles the line end and writes the
      // line break.
      ++i;  // a hard line break: the line end follows
    } else if (c == '`') {
      std::size_t run = 0;
      while (i + run < text.size() && text[i + run] == '`') ++run;
      const std::string ticks(run, '`');
      std::size_t close = text.find(ticks, i + run);
      while (close != std::string_view::npos && close + run < text.size() && text[close + run] == '`')
        close = text.find(ticks, close + run + 1);
      // Without a closing run the backticks are ordinary text, and reading goes on right after
      // them so that later markup is still resolved.
      if (close == std::string_view::npos) {
        out += ticks;
        i += run;
        continue;
      }
      std::string code(text.substr(i + run, close - i - run));
      for (char& k : code)
        if (k == '\n' || k == '\r') k = ' ';
      // One blank is taken from each side, which lets code begin or end with a backtick. Code made
      // of blanks alone keeps them.
      if (code.size() >= 2 && code.front() == ' ' && code.back() == ' ' &&
          code.find_first_not_of(' ') != std::string::npos)
        code = code.substr(1, code.size() - 2);
      out += code;
      i = close + run;
    } else if (c == '*') {
      while (i < text.size() && text[i] == '*') ++i;
    } else if (c == '_') {
      std::size_t end = i;
      while (end < text.size() && text[end] == '_') ++end;
      // Underscores between two word characters belong to the word: "snake_case" stays whole,
      // while "_word_" loses both.
      const bool delimiter =
          i == 0 || !ascii_word(text[i - 1]) || end == text.size() || !ascii_word(text[end]);
      if (!delimiter) out.append(text.substr(i, end - i));
      i = end;
    } else if (c == '!' && i + 1 < text.size() && text[i + 1] == '[') {
      // Skips the "!" of a picture; the "[" that follows is dropped next, so the picture's
      // description remains as text.
      ++i;
    } else if (c == '[') {
      ++i;
    } else if (c == ']') {
      // The link's words were already written as ordinary text, so "[map](a.png)" leaves "map". A
      // bracket without a destination is just dropped.
      i = i + 1 < text.size() && text[i + 1] == '(' ? after_destination(text, i + 1) : i + 1;
    } else if (c == '<' && rules.markup) {
      if (const auto angle = angle_span(text, i)) {
        // The end is one past the ">", so taking off 2 leaves the address without its brackets.
        if (angle->second) out.append(text.substr(i + 1, angle->first - i - 2));
        i = angle->first;
      } else {
        out += c;
        ++i;
      }
    } else if (const auto entity = c == '&' && rules.markup ? common_entity(text.substr(i)) : std::nullopt) {
      // The position moves past the entity, so "&amp;lt;" becomes "&lt;" and is not resolved a
      // second time.
      out += entity->first;
      i += entity->second;
    } else if (c == '\r' || c == '\n') {
      while (!out.empty() && out.back() == ' ') out.pop_back();
      out += rules.line_break;
      // A carriage return with its line feed counts as one line end, or it would give two breaks.
      i += c == '\r' && i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
      while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}

}  // namespace sorvel::domain
