#include "src/appconfig/open_target.hpp"

#include <glib.h>

#include <string>

namespace sorvel::appconfig {
namespace {

// Unicode's White_Space characters: the pattern's "\\S" refuses every one of them, not only
// the ASCII ones.
bool is_white_space(gunichar c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// The pattern's "\\S+" needs one character that is not white space after the colon; what
// follows it is free, because nothing anchors the end of that alternative.
bool starts_with_white_space(std::string_view text) {
  const gunichar c = g_utf8_get_char_validated(text.data(), static_cast<gssize>(text.size()));
  return c != static_cast<gunichar>(-1) && c != static_cast<gunichar>(-2) && is_white_space(c);
}
bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool has_nul(std::string_view s) { return s.find('\0') != std::string_view::npos; }

// The part after "scheme:" when the target is a link of one of the allowed schemes.
bool is_allowed_link(std::string_view target) {
  for (std::string_view scheme : {"http:", "https:", "mailto:", "tel:"}) {
    if (target.substr(0, scheme.size()) != scheme) continue;
    const std::string_view rest = target.substr(scheme.size());
    return !rest.empty() && !starts_with_white_space(rest);
  }
  return false;
}

}  // namespace

bool matches_open_pattern(std::string_view target) {
  if (is_allowed_link(target)) return true;
  if (!target.empty() && target.front() == '/') return !has_nul(target);
  if (target.size() >= 3 && is_letter(target[0]) && target[1] == ':' &&
      (target[2] == '\\' || target[2] == '/'))
    return !has_nul(target);
  return false;
}

Result<void> check_open_target(std::string_view target) {
  const auto refuse = [&](std::string_view why) {
    return make_error("Not allowed to open \"" + std::string(target) + "\": " + std::string(why));
  };
  if (!matches_open_pattern(target))
    return refuse("only http, https, mailto and tel links and absolute paths can be opened.");
  return {};
}

}  // namespace sorvel::appconfig
