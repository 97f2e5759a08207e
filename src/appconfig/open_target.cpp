#include "src/appconfig/open_target.hpp"

#include <glib.h>

#include <string>

namespace sorvel::appconfig {
namespace {

// The configured pattern itself, with the plug-in's end anchor after it. Compiled anchored, so
// every alternative starts at the target's first character: a "/" or a drive path further on
// would let "file:", "smb:" or "javascript:" addresses reach the system's opener. GRegex's
// "\S" is Unicode's: no White_Space character passes it.
GRegex* open_pattern() {
  static GRegex* const compiled = [] {
    const std::string pattern = std::string(kOpenPattern) + "$";
    return g_regex_new(pattern.c_str(), G_REGEX_ANCHORED, GRegexMatchFlags(0), nullptr);
  }();
  return compiled;
}

// UTF-8 text, NUL characters allowed (glib's check refuses them).
bool is_text(std::string_view s) {
  for (std::size_t start = 0;;) {
    const std::size_t nul = s.find('\0', start);
    const std::string_view part = s.substr(start, nul == std::string_view::npos ? s.npos : nul - start);
    if (!g_utf8_validate_len(part.data(), part.size(), nullptr)) return false;
    if (nul == std::string_view::npos) return true;
    start = nul + 1;
  }
}

}  // namespace

bool matches_open_pattern(std::string_view target) {
  GRegex* pattern = open_pattern();
  // The pattern reads characters: a target that is not UTF-8 text names nothing it could match.
  if (pattern == nullptr || !is_text(target)) return false;
  return g_regex_match_full(pattern, target.data(), static_cast<gssize>(target.size()), 0,
                            GRegexMatchFlags(0), nullptr, nullptr);
}

Result<void> check_open_target(std::string_view target) {
  const auto refuse = [&](std::string_view why) {
    return make_error("Not allowed to open \"" + std::string(target) + "\": " + std::string(why));
  };
  // The opener takes a C string: after a NUL it would open a shorter path or address than asked.
  if (!matches_open_pattern(target) || target.find('\0') != std::string_view::npos)
    return refuse("only http, https, mailto and tel links and absolute paths can be opened.");
  return {};
}

}  // namespace sorvel::appconfig
