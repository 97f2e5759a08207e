#include "src/appconfig/open_target.hpp"

#include <glib.h>

#include <map>
#include <mutex>
#include <string>

namespace sorvel::appconfig {
namespace {

// The pattern with the plug-in's anchors around it, compiled once per text: "^" before the
// whole pattern, "$" (the very end, not before a last newline) after it, and searched for.
// GRegex's "\S" is Unicode's: no White_Space character passes it.
GRegex* compiled_pattern(std::string_view text) {
  static std::mutex mutex;
  static std::map<std::string, GRegex*, std::less<>> compiled;
  std::lock_guard lock(mutex);
  if (const auto it = compiled.find(text); it != compiled.end()) return it->second;
  const std::string anchored = "^" + std::string(text) + "$";
  GRegex* regex = g_regex_new(anchored.c_str(), G_REGEX_DOLLAR_ENDONLY, GRegexMatchFlags(0), nullptr);
  compiled.emplace(std::string(text), regex);
  return regex;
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

std::optional<std::string_view> open_pattern_of(const json::Value& shell_entry) {
  const json::Value* open = shell_entry.is_object() ? shell_entry.find("open") : nullptr;
  if (open == nullptr || !open->is_string()) return std::nullopt;
  return std::string_view(open->as_string());
}

bool matches_open_pattern(std::string_view pattern, std::string_view target) {
  // The pattern reads characters: a target that is not UTF-8 text names nothing it could match.
  if (pattern.find('\0') != std::string_view::npos || !is_text(target)) return false;
  GRegex* regex = compiled_pattern(pattern);
  if (regex == nullptr) return false;
  return g_regex_match_full(regex, target.data(), static_cast<gssize>(target.size()), 0, GRegexMatchFlags(0),
                            nullptr, nullptr);
}

Result<void> check_open_target(const json::Value& shell_entry, std::string_view target) {
  const auto refuse = [&](std::string_view why) {
    return make_error("Not allowed to open \"" + std::string(target) + "\": " + std::string(why));
  };
  const std::optional<std::string_view> pattern = open_pattern_of(shell_entry);
  // The opener takes a C string: after a NUL it would open a shorter path or address than asked.
  if (!pattern || !matches_open_pattern(*pattern, target) || target.find('\0') != std::string_view::npos)
    return refuse("only http, https, mailto and tel links and paths can be opened.");
  return {};
}

}  // namespace sorvel::appconfig
