// JSON Pointers to the places of a World that refer to an entry (the walk itself is
// persistence/world/references/entry_references).
#pragma once

#include <string>
#include <string_view>

namespace sorvel::domain {

// RFC 6901: the parent path, "/", and the token with "~" as "~0" and then "/" as "~1".
std::string json_pointer_child(std::string_view parent, std::string_view token);
// A key as a JSON Pointer token: "~" becomes "~0", then "/" becomes "~1".
std::string json_pointer_token(std::string_view key);

}  // namespace sorvel::domain
