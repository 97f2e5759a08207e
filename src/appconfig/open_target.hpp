// What the shell's open command may hand to the system: links of the web, mail and telephone
// schemes, and absolute paths. The pattern of the shell plug-in's own entry of the plug-in
// settings is the test: every alternative anchored at the start of the target, the end anchored
// after the last one, so "file:" or "javascript:" texts never pass.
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

// True when the pattern matches the target: with the configured one, a link whose colon is
// followed by a character that is not white space, a path that starts with "/", or a drive path
// with no NUL after it. A pattern that does not compile matches nothing.
bool matches_open_pattern(std::string_view pattern, std::string_view target);

// The check the open command applies: the pattern of the shell plug-in's entry, and no NUL
// anywhere (a path that does not exist fails when it is opened). Without a pattern nothing opens.
Result<void> check_open_target(const json::Value& shell_entry, std::string_view target);

}  // namespace sorvel::appconfig
