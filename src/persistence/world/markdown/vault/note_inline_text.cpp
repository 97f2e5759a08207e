#include "src/persistence/world/markdown/vault/note_inline_text.hpp"

#include <algorithm>
#include <optional>
#include <utility>

namespace sorvel::persistence {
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
  const bool autolink = (scheme >= 2 && scheme < inner.size() && inner[scheme] == ':') ||
                        inner.find('@') != std::string_view::npos;
  const char first = inner.front();
  if (!autolink && !(ascii_word(first) || first == '/' || first == '!' || first == '?')) return std::nullopt;
  return std::make_pair(close + 1, autolink);
}

}  // namespace

std::string_view picture_text_source(std::string_view picture) {
  std::size_t at = 2;
  for (int depth = 1; at < picture.size(); ++at) {
    if (picture[at] == '\\') {
      ++at;
      continue;
    }
    if (picture[at] == '[') ++depth;
    if (picture[at] == ']' && --depth == 0) break;
  }
  return picture.size() < 2 ? std::string_view() : picture.substr(2, std::min(at, picture.size()) - 2);
}

std::string inline_plain_text(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c == '\\' && i + 1 < text.size() && is_ascii_punctuation(text[i + 1])) {
      out += text[i + 1];
      i += 2;
    } else if (c == '\\' && i + 1 < text.size() && (text[i + 1] == '\n' || text[i + 1] == '\r')) {
      ++i;  // a hard line break: the line end follows
    } else if (c == '`') {
      std::size_t run = 0;
      while (i + run < text.size() && text[i + run] == '`') ++run;
      const std::string ticks(run, '`');
      std::size_t close = text.find(ticks, i + run);
      while (close != std::string_view::npos && close + run < text.size() && text[close + run] == '`')
        close = text.find(ticks, close + run + 1);
      if (close == std::string_view::npos) {
        out += ticks;
        i += run;
        continue;
      }
      std::string code(text.substr(i + run, close - i - run));
      for (char& k : code)
        if (k == '\n' || k == '\r') k = ' ';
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
      const bool delimiter =
          i == 0 || !ascii_word(text[i - 1]) || end == text.size() || !ascii_word(text[end]);
      if (!delimiter) out.append(text.substr(i, end - i));
      i = end;
    } else if (c == '!' && i + 1 < text.size() && text[i + 1] == '[') {
      ++i;
    } else if (c == '[') {
      ++i;
    } else if (c == ']' && i + 1 < text.size() && text[i + 1] == '(') {
      int depth = 0;
      std::size_t end = i + 1;
      for (; end < text.size(); ++end) {
        if (text[end] == '\\') {
          ++end;
          continue;
        }
        if (text[end] == '(') ++depth;
        if (text[end] == ')' && --depth == 0) break;
      }
      i = std::min(end + 1, text.size());
    } else if (c == ']') {
      ++i;
    } else if (c == '<') {
      if (const auto angle = angle_span(text, i)) {
        if (angle->second) out.append(text.substr(i + 1, angle->first - i - 2));
        i = angle->first;
      } else {
        out += c;
        ++i;
      }
    } else if (c == '&' && text.substr(i).starts_with("&amp;")) {
      out += '&';
      i += 5;
    } else if (c == '&' && text.substr(i).starts_with("&lt;")) {
      out += '<';
      i += 4;
    } else if (c == '&' && text.substr(i).starts_with("&gt;")) {
      out += '>';
      i += 4;
    } else if (c == '&' && text.substr(i).starts_with("&quot;")) {
      out += '"';
      i += 6;
    } else if (c == '\r' || c == '\n') {
      while (!out.empty() && out.back() == ' ') out.pop_back();
      out += ' ';
      i += c == '\r' && i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
      while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}

}  // namespace sorvel::persistence
