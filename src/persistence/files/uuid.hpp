// Random version-4 UUIDs from the system's random source, and the check that a text is a UUID.
#pragma once

#include <string>
#include <string_view>

namespace sorvel::persistence {

// 36 characters, hyphenated, lower case.
std::string new_uuid_v4();

// Accepts the hyphenated, simple (32 digits), braced and "urn:uuid:" forms, in either letter case.
bool is_uuid(std::string_view text);

}  // namespace sorvel::persistence
