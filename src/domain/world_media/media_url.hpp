// The addresses the media player works with, split into their parts: the player's own address
// built from a stored link, and the addresses its page asks to go to. The reading is strict: an
// address with white space, control characters, a backslash, characters outside ASCII or a host
// that is not plain letters, digits, dots and hyphens is not read at all (and so never allowed).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sorvel::domain {

struct MediaUrl {
  std::string scheme;  // lower case, without ":"
  bool has_authority = false;
  std::string username;
  std::string password;
  std::string host;  // lower case
  std::optional<std::string> port;
  std::string path;                     // "/" when an address with a host has none
  std::optional<std::string> query;     // without "?"
  std::optional<std::string> fragment;  // without "#"

  // The address written back: scheme, "//", user and password, host, port, path, query,
  // fragment.
  std::string text() const;
};

std::optional<MediaUrl> parse_media_url(std::string_view text);

using QueryPairs = std::vector<std::pair<std::string, std::string>>;

// The query read as a form: pairs split at "&" (empty pieces skipped) and at the first "=",
// "+" as a space and percent escapes decoded.
QueryPairs query_pairs(const MediaUrl& url);
// The pairs written as a form, joined by "&": letters, digits and "*-._" kept, the space as "+",
// every other byte as "%XX".
std::string form_encode(const QueryPairs& pairs);
// The value of the first pair whose key is exactly `key`.
std::optional<std::string> first_query_value(const QueryPairs& pairs, std::string_view key);

}  // namespace sorvel::domain
