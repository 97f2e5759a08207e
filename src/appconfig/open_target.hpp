// What the shell's open command may hand to the system: links of the web, mail and telephone
// schemes, and absolute paths. The configured pattern is matched as a whole (both ends
// anchored around every alternative), so "file:" or "javascript:" texts never pass.
#pragma once

#include <string_view>

#include "json/result.hpp"

namespace sorvel::appconfig {

// The configured open pattern, as the plug-in settings carry it.
inline constexpr std::string_view kOpenPattern =
    R"((https?|mailto|tel):\S+|/[^\x00]*|[A-Za-z]:[\\/][^\x00]*)";

// True when the whole target matches one alternative of the open pattern.
bool matches_open_pattern(std::string_view target);

// The check the open command applies: the whole pattern, that is http(s), mailto and tel links,
// absolute paths and drive paths (a path that does not exist fails when it is opened).
Result<void> check_open_target(std::string_view target);

}  // namespace sorvel::appconfig
