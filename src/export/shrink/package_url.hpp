// The addresses of files inside an EPUB package, as URLs.
//
// The root of the archive stands for "https://package.invalid/" (a host under the reserved
// ".invalid" domain, which never resolves), so a reference written in a document resolves the
// way a reading system would resolve it, and counts as inside the package exactly when it
// lands on that host over "https", whatever its port. Resolution follows the WHATWG URL rules for the
// cases an EPUB can hold: absolute URLs of any scheme (the non-special ones with an opaque
// path), scheme-relative, path-absolute and path-relative references, credentials and ports,
// backslashes in special URLs, queries and fragments, dot segments (also percent-encoded), the
// percent-encode sets, and hosts as domains (UTS #46), IPv4 numbers or IPv6 addresses.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "json/result.hpp"

namespace sorvel::exporting::shrink {

inline constexpr std::string_view kPackageHost = "package.invalid";

// A parsed absolute URL; `path` keeps its percent-encoding and starts with "/" for the
// hierarchical schemes.
struct PackageUrl {
  std::string scheme;
  std::string username;  // percent-encoded, as are the password and the rest
  std::string password;
  std::string host;
  std::optional<std::uint16_t> port;  // never the scheme's default port
  std::string path;
  std::optional<std::string> query;
  std::optional<std::string> fragment;
  bool hierarchical = true;

  std::string text() const;
};

// A reference that resolved inside the package.
struct ResolvedReference {
  std::string path;  // the entry path it names, percent-decoded
  PackageUrl url;
};

// Decodes "%XX" escapes; "Incomplete percent escape", "Invalid percent escape" or
// "A resource path is not UTF-8".
Result<std::string> percent_decode_path(std::string_view text);

// The URL of an entry path: each "/"-separated segment percent-encoded; "." and ".." skipped.
Result<PackageUrl> package_url(std::string_view path);

// Parses `reference` against `base` (WHATWG rules); errors are the parser's descriptions
// ("empty host", "invalid port number", ...).
Result<PackageUrl> parse_url_reference(std::string_view reference, const PackageUrl& base);

// Resolves a reference written in the entry `base_path`: nothing when it points outside the
// package (web pages, "mailto:", "data:"), else the entry it names.
Result<std::optional<ResolvedReference>> resolve_package_reference(std::string_view base_path,
                                                                   std::string_view reference);

}  // namespace sorvel::exporting::shrink
