// An IPv6 address in a URL's host, read and written as the WHATWG URL Standard does: the EPUB
// package's references and the World reader's links parse their hosts alike.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sorvel::exporting {

// The text between a host's brackets as its canonical form, brackets included ("[1::7f00:1]":
// lower-case pieces, the longest run of two or more zero pieces, the first of equals,
// compressed); nothing when it is no IPv6 address.
std::optional<std::string> canonical_ipv6_host(std::string_view input);

}  // namespace sorvel::exporting
