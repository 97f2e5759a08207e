// Which argument of a call's text holds the fault the JSON reader met, so that a refusal names
// the argument that is wrong rather than the first one a command asks for.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sorvel::app {

// The key of the top-level member whose value spans the position of `error` (the reader's
// "… at line L column C"); nothing when the fault lies outside every member's whole value, as
// in a text cut short.
std::optional<std::string> argument_holding_fault(std::string_view text, std::string_view error);

}  // namespace sorvel::app
