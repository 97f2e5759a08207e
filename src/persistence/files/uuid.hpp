// Random version-4 UUIDs from the system's random source, and the check that a text is a UUID.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sorvel::persistence {

// 36 characters, hyphenated, lower case.
std::string new_uuid_v4();

// Accepts the hyphenated, simple (32 digits), braced and "urn:uuid:" forms, in either letter case.
bool is_uuid(std::string_view text);

// The hyphenated lower-case form of any spelling `is_uuid` accepts, so that one identifier names
// one file however it was written; nothing for a text that is not a UUID.
std::optional<std::string> canonical_uuid(std::string_view text);

}  // namespace sorvel::persistence
