#include "src/domain/models/mesh_text.hpp"

#include <charconv>
#include <cmath>

namespace sorvel::domain::models {

std::vector<std::string_view> ascii_tokens(std::string_view line) {
  constexpr std::string_view spaces = " \t\n\v\f\r";
  std::vector<std::string_view> out;
  std::size_t at = line.find_first_not_of(spaces);
  while (at != std::string_view::npos) {
    const auto end = line.find_first_of(spaces, at);
    out.push_back(line.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
    if (end == std::string_view::npos) break;
    at = line.find_first_not_of(spaces, end);
  }
  return out;
}

std::size_t unicode_space_at(std::string_view t, std::size_t at) {
  const auto c = static_cast<unsigned char>(t[at]);
  if (c == ' ' || (c >= 0x09 && c <= 0x0D)) return 1;
  const auto byte = [&](std::size_t k) {
    return at + k < t.size() ? static_cast<unsigned char>(t[at + k]) : 0;
  };
  if (c == 0xC2 && (byte(1) == 0x85 || byte(1) == 0xA0)) return 2;  // U+0085, U+00A0
  if (c == 0xE1 && byte(1) == 0x9A && byte(2) == 0x80) return 3;    // U+1680
  if (c == 0xE2 && byte(1) == 0x80 &&
      ((byte(2) >= 0x80 && byte(2) <= 0x8A) || byte(2) == 0xA8 || byte(2) == 0xA9 || byte(2) == 0xAF))
    return 3;                                                     // U+2000..U+200A, U+2028, U+2029, U+202F
  if (c == 0xE2 && byte(1) == 0x81 && byte(2) == 0x9F) return 3;  // U+205F
  if (c == 0xE3 && byte(1) == 0x80 && byte(2) == 0x80) return 3;  // U+3000
  return 0;
}

std::optional<double> finite_number(std::string_view token) {
  if (token.starts_with('+')) token.remove_prefix(1);
  if (token.empty() || token.front() == '+') return std::nullopt;
  double value = 0;
  const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
  if (error != std::errc() || end != token.data() + token.size() || !std::isfinite(value))
    return std::nullopt;
  return value;
}

}  // namespace sorvel::domain::models
