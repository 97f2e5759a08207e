// Listening links as a printed QR code or an ebook link may carry them: absolute https URLs with
// a host and no credentials, read by the same URL-Standard parser as the EPUB package reader.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sorvel::exporting {

// The trimmed text as a parsed absolute https URL with a host, an empty user name and no
// password, in the parser's serialisation (scheme and host in lower case, the host in its ASCII
// form, IPv4 numbers in dotted form, the default port dropped, dot segments removed, "/" for an
// empty path, tabs and line feeds removed, unsafe bytes percent-encoded); nothing for anything
// else.
std::optional<std::string> valid_listening_url(std::string_view text);

}  // namespace sorvel::exporting
