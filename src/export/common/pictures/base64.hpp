// Standard Base64 (RFC 4648, "+" and "/", "=" padding) for pictures carried in HTML and files
// handed to and from the front end.
#pragma once

#include <string>
#include <string_view>

#include "json/result.hpp"

namespace sorvel::exporting {

std::string base64_encode(std::string_view bytes);

// Strict: the canonical padding, no other characters, zero trailing bits; the reason otherwise.
Result<std::string> base64_decode(std::string_view text);

}  // namespace sorvel::exporting
