// Lines, white-space tokens and finite numbers of the text mesh formats.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace sorvel::domain::models {

// Calls `line` for every line split at line feeds, a carriage return before the feed dropped.
template <class F>
void for_each_line(std::string_view text, F&& line) {
  std::size_t start = 0;
  while (start <= text.size()) {
    auto end = text.find('\n', start);
    const bool last = end == std::string_view::npos;
    if (last) end = text.size();
    std::string_view piece = text.substr(start, end - start);
    if (!last && piece.ends_with('\r')) piece.remove_suffix(1);
    if (!line(piece)) return;
    if (last) return;
    start = end + 1;
  }
}

// ASCII white space: space, tab, line feed, vertical tab, form feed, carriage return.
std::vector<std::string_view> ascii_tokens(std::string_view line);

// The length of the Unicode white-space character at `at` of UTF-8 text, 0 when there is none.
std::size_t unicode_space_at(std::string_view text, std::size_t at);

// A decimal floating-point number taking the whole token and neither infinite nor NaN.
std::optional<double> finite_number(std::string_view token);

}  // namespace sorvel::domain::models
