#include "src/appconfig/open_target.hpp"

#include <string>

namespace sorvel::appconfig {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool has_nul(std::string_view s) { return s.find('\0') != std::string_view::npos; }

// The part after "scheme:" when the target is a link of one of the allowed schemes.
bool is_allowed_link(std::string_view target) {
  for (std::string_view scheme : {"http:", "https:", "mailto:", "tel:"}) {
    if (target.substr(0, scheme.size()) != scheme) continue;
    const std::string_view rest = target.substr(scheme.size());
    if (rest.empty()) return false;
    for (char c : rest)
      if (is_space(c)) return false;
    return true;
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
  // A drive path names no file here, and handed on it would be read as a link of the scheme "c".
  if (!is_allowed_link(target) && target.front() != '/')
    return refuse("a drive path names no file on this system.");
  return {};
}

}  // namespace sorvel::appconfig
