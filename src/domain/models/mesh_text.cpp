#include "src/domain/models/mesh_text.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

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

namespace {

// Whether a number text that lies beyond the range of a double is smaller than 1 in magnitude,
// that is, whether it underflowed (and reads as zero) rather than overflowed.
bool below_one(std::string_view text) {
  if (text.starts_with('-')) text.remove_prefix(1);
  const std::size_t mark = text.find_first_of("eE");
  const std::string_view digits = text.substr(0, mark);
  // The power of ten of the first non-zero digit: whole digits after it, or minus its place
  // among the fraction digits.
  std::int64_t whole = 0, fraction = 0, first = 0, order = 0;
  bool point = false, found = false;
  for (char c : digits) {
    if (c == '.') {
      point = true;
    } else if (!point) {
      ++whole;
      if (!found && c != '0') found = true, first = whole;
    } else {
      ++fraction;
      if (!found && c != '0') found = true, order = -fraction;
    }
  }
  if (first > 0) order = whole - first;
  std::int64_t exponent = 0;
  if (mark != std::string_view::npos) {
    std::string_view e = text.substr(mark + 1);
    const bool negative = e.starts_with('-');
    if (negative || e.starts_with('+')) e.remove_prefix(1);
    for (char c : e) exponent = std::min<std::int64_t>(exponent * 10 + (c - '0'), 1'000'000'000'000);
    if (negative) exponent = -exponent;
  }
  return order + exponent < 0;
}

}  // namespace

std::optional<double> finite_number(std::string_view token) {
  // One optional sign: a "+" (which from_chars does not take) or a "-", never both.
  if (token.starts_with('+')) {
    token.remove_prefix(1);
    if (token.starts_with('-') || token.starts_with('+')) return std::nullopt;
  }
  if (token.empty()) return std::nullopt;
  double value = 0;
  const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
  if (end != token.data() + token.size()) return std::nullopt;
  // A number too small for a double reads as zero; one too large is infinite.
  if (error == std::errc::result_out_of_range && below_one(token)) return 0.0;
  if (error != std::errc() || !std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace sorvel::domain::models
