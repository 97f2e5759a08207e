// What the shell's open command may hand to the system: the target passes the pattern of the
// shell plug-in's own entry of the plug-in settings, searched for with a start anchor before the
// whole pattern and an end anchor after it. With no group around the pattern the start anchor
// binds only its first alternative and the end anchor only its last.
#pragma once

#include <optional>
#include <string_view>

#include "json/result.hpp"
#include "json/value.hpp"

namespace sorvel::appconfig {

// The configured open pattern, as the plug-in settings carry it.
inline constexpr std::string_view kOpenPattern =
    R"((https?|mailto|tel):\S+|/[^\x00]*|[A-Za-z]:[\\/][^\x00]*)";

// The open pattern of the shell plug-in's entry (its key "open"), or nothing when the entry
// holds no text there.
std::optional<std::string_view> open_pattern_of(const json::Value& shell_entry);

// True when the pattern, anchored so, is found in the target: with the configured one, a text that
// begins with a link whose colon is followed by a character that is not white space, a text that
// holds a "/" anywhere, or a text that ends with a drive path with no NUL in it. A pattern that
// does not compile matches nothing.
bool matches_open_pattern(std::string_view pattern, std::string_view target);

// The check the open command applies: the pattern of the shell plug-in's entry, and no NUL
// anywhere (a path that does not exist, or a text the system cannot open, fails when it is
// opened). Without a pattern nothing opens.
Result<void> check_open_target(const json::Value& shell_entry, std::string_view target);

}  // namespace sorvel::appconfig
