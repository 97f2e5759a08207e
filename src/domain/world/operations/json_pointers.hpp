// JSON Pointers to the places of a World that refer to an entry (the walk itself is
// persistence/world/references/entry_references).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace sorvel::domain {

// RFC 6901: the parent path, "/", and the token with "~" as "~0" and then "/" as "~1".
std::string json_pointer_child(std::string_view parent, std::string_view token);
// A key as a JSON Pointer token: "~" becomes "~0", then "/" becomes "~1".
std::string json_pointer_token(std::string_view key);
// A token read as a list index: unsigned decimal digits, a leading "+" accepted; a lone sign,
// anything else or a number past the range is no index.
std::optional<std::size_t> json_pointer_index(std::string_view token);

}  // namespace sorvel::domain
