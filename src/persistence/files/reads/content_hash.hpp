// The one form of content hashes across the program: SHA-256 as 64 lower-case hex digits.
#pragma once

#include <string>
#include <string_view>

namespace sorvel::persistence {

std::string content_hash_hex(std::string_view bytes);

// True for exactly 64 characters of 0-9 and a-f.
bool is_content_hash(std::string_view text);

}  // namespace sorvel::persistence
