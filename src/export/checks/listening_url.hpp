// Listening links as a printed QR code or an ebook link may carry them: absolute https URLs with
// a host and no credentials. A small parser of our own, so that a headless export need not load
// a network library to read a URL.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sorvel::exporting {

// The trimmed text as a parsed absolute https URL with a host, an empty user name and no
// password, in its normalised form (scheme and host in lower case, the host in its ASCII form,
// the default port dropped, "/" for an empty path, unsafe bytes percent-encoded); nothing for
// anything else.
std::optional<std::string> valid_listening_url(std::string_view text);

}  // namespace sorvel::exporting
