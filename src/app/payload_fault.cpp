#include "src/app/payload_fault.hpp"

#include <charconv>
#include <cstddef>

namespace sorvel::app {

namespace {

// The byte offset the reader's position names: its column counts bytes from the line's start.
std::optional<std::size_t> fault_offset(std::string_view text, std::string_view error) {
  const std::size_t at = error.rfind(" at line ");
  if (at == std::string_view::npos) return std::nullopt;
  std::size_t line = 0, column = 0;
  const char* p = error.data() + at + 9;
  const char* end = error.data() + error.size();
  auto read_line = std::from_chars(p, end, line);
  if (read_line.ec != std::errc{} ||
      std::string_view(read_line.ptr, end - read_line.ptr).rfind(" column ", 0) != 0)
    return std::nullopt;
  auto read_column = std::from_chars(read_line.ptr + 8, end, column);
  if (read_column.ec != std::errc{} || read_column.ptr != end) return std::nullopt;
  std::size_t start = 0;
  for (std::size_t seen = 1; seen < line; ++seen) {
    start = text.find('\n', start);
    if (start == std::string_view::npos) return std::nullopt;
    ++start;
  }
  return start + column;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Past the string whose opening quote stands at `i`; the text's end when it is cut short.
std::size_t past_string(std::string_view text, std::size_t i) {
  for (++i; i < text.size(); ++i) {
    if (text[i] == '\\') {
      ++i;
    } else if (text[i] == '"') {
      return i + 1;
    }
  }
  return text.size();
}

}  // namespace

std::optional<std::string> argument_holding_fault(std::string_view text, std::string_view error) {
  const auto offset = fault_offset(text, error);
  if (!offset) return std::nullopt;
  std::size_t i = 0;
  while (i < text.size() && is_space(text[i])) ++i;
  if (i >= text.size() || text[i] != '{') return std::nullopt;
  ++i;
  // Member by member: the key, then its value up to the comma or brace that ends it at the top.
  while (i < text.size()) {
    while (i < text.size() && (is_space(text[i]) || text[i] == ',')) ++i;
    if (i >= text.size() || text[i] != '"') return std::nullopt;
    const std::size_t key_end = past_string(text, i);
    std::string key(text.substr(i + 1, key_end - i - 2));
    i = key_end;
    while (i < text.size() && is_space(text[i])) ++i;
    if (i >= text.size() || text[i] != ':') return std::nullopt;
    const std::size_t value_start = ++i;
    int depth = 0;
    for (; i < text.size(); ++i) {
      const char c = text[i];
      if (c == '"') {
        i = past_string(text, i) - 1;
      } else if (c == '{' || c == '[') {
        ++depth;
      } else if (c == '}' || c == ']') {
        if (depth == 0) break;
        --depth;
      } else if (c == ',' && depth == 0) {
        break;
      }
    }
    // A text cut short inside a value names no argument: what is missing may be anything after it.
    if (i >= text.size()) return std::nullopt;
    if (*offset >= value_start && *offset <= i) return key;
    if (text[i] == '}') return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace sorvel::app
