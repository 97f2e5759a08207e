// The URL parser behind the reader's link policy: the WHATWG URL Standard's basic parser for an
// absolute URL (no base), giving the lower-case scheme and the serialised URL. Hosts go through
// UTS #46 (ICU), IPv4 numbers and IPv6 addresses are read and written in their canonical form.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sorvel::exporting::world_reader {

struct ParsedUrl {
  std::string scheme;  // lower case, without the colon
  std::string href;    // the serialised URL
};

// None when the text is not an absolute URL (no scheme, or a part the standard refuses).
std::optional<ParsedUrl> parse_absolute_url(std::string_view input);

}  // namespace sorvel::exporting::world_reader
