#include "src/domain/routines/revision_limits.hpp"

#include <cstdint>
#include <vector>

namespace sorvel::domain {
namespace {

// Code points of the text; a malformed byte counts as one code point of its own.
std::vector<char32_t> code_points(const std::string& text) {
  std::vector<char32_t> out;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const int length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 1;
    if (i + length > text.size()) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    char32_t cp = length == 1 ? lead : lead & (0x7F >> length);
    for (int k = 1; k < length; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    out.push_back(cp);
    i += length;
  }
  return out;
}

// The Unicode White_Space property.
bool white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::optional<std::string> within(const std::optional<std::string>& text, std::size_t limit) {
  if (!text) return std::nullopt;
  const auto points = code_points(*text);
  bool blank = true;
  std::size_t units = 0;
  for (char32_t c : points) {
    blank = blank && white_space(c);
    units += c > 0xFFFF ? 2 : 1;
  }
  if (blank || units > limit) return std::nullopt;
  return text;
}

}  // namespace

std::optional<std::string> valid_revision_task_text(const std::optional<std::string>& text) {
  return within(text, kRevisionTaskTextUnits);
}

std::optional<std::string> valid_revision_goal_name(const std::optional<std::string>& text) {
  return within(text, kRevisionGoalNameUnits);
}

}  // namespace sorvel::domain
