// What the shell's open command may hand to the system: links of the web, mail and telephone
// schemes, and absolute paths. The configured pattern is the test: every alternative anchored
// at the start of the target, the end anchored after the last one, so "file:" or "javascript:"
// texts never pass.
#pragma once

#include <string_view>

#include "json/result.hpp"

namespace sorvel::appconfig {

// The configured open pattern, as the plug-in settings carry it.
inline constexpr std::string_view kOpenPattern =
    R"((https?|mailto|tel):\S+|/[^\x00]*|[A-Za-z]:[\\/][^\x00]*)";

// True when the open pattern matches the target: a link whose colon is followed by a character
// that is not white space, a path that starts with "/", or a drive path with no NUL after it.
bool matches_open_pattern(std::string_view target);

// The check the open command applies: the open pattern, and no NUL anywhere (a path that does
// not exist fails when it is opened).
Result<void> check_open_target(std::string_view target);

}  // namespace sorvel::appconfig
