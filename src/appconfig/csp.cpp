#include "src/appconfig/csp.hpp"

#include <sys/random.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace sorvel::appconfig {
namespace {

// The maker's web site in its three https forms, and the public web-font service.
#define SORVEL_SITE "https://sorvel.app https://www.sorvel.app https://*.sorvel.app"

// Hashes of the fixed inline scripts of World reader documents, so that such a document still
// runs them when it is shown in an inline frame of a page (a frame given its document as text
// runs under the page's policy too): the reader's search script, which the back end writes into
// every reader. The front end appends no script of its own to a reader it shows.
#define SORVEL_FIXED_SCRIPT_HASHES " 'sha256-5LDrAW6/u0SxADsI2FdgByg7HGzqXS3IM9ARcVt13Lo='"

constexpr std::string_view kReleasePolicy =
    "default-src 'self'; "
    "base-uri " SORVEL_SITE
    "; "
    "object-src 'none'; "
    "worker-src 'self' blob:; "
    "frame-ancestors 'self'; "
    "form-action 'none'; "
    "connect-src 'self' " SORVEL_SITE
    "; "
    "img-src 'self' asset: http://asset.localhost blob: data: https:; "
    "script-src 'self'" SORVEL_FIXED_SCRIPT_HASHES
    "; "
    "style-src 'self' 'unsafe-inline' " SORVEL_SITE
    " https://fonts.googleapis.com; "
    "font-src 'self' blob: data: " SORVEL_SITE
    " https://fonts.gstatic.com; "
    "media-src 'self' http://127.0.0.1:* asset: http://asset.localhost blob: https:";

// The release policy with the loopback development servers: the static server on port 8000 and,
// for connections only, the development server's WebSocket on port 1420.
#define SORVEL_LOOPBACK " http://localhost:8000 http://127.0.0.1:8000"

constexpr std::string_view kDevelopmentPolicy =
    "default-src 'self'; "
    "base-uri " SORVEL_SITE SORVEL_LOOPBACK
    "; "
    "object-src 'none'; "
    "worker-src 'self' blob:; "
    "frame-ancestors 'self'; "
    "form-action 'none'; "
    "connect-src 'self'" SORVEL_LOOPBACK " ws://localhost:1420 ws://127.0.0.1:1420 " SORVEL_SITE
    "; "
    "img-src 'self' asset: http://asset.localhost blob: data: https:" SORVEL_LOOPBACK
    "; "
    "script-src 'self'" SORVEL_FIXED_SCRIPT_HASHES
    "; "
    "style-src 'self' 'unsafe-inline' " SORVEL_SITE SORVEL_LOOPBACK
    " https://fonts.googleapis.com; "
    "font-src 'self' blob: data: " SORVEL_SITE SORVEL_LOOPBACK
    " https://fonts.gstatic.com; "
    "media-src 'self' http://127.0.0.1:* asset: http://asset.localhost blob: https:";

using PolicyMap = std::vector<std::pair<std::string, std::vector<std::string>>>;

std::vector<std::string>& directive(PolicyMap& map, std::string_view name) {
  for (auto& [key, sources] : map)
    if (key == name) return sources;
  map.emplace_back(std::string(name), std::vector<std::string>{});
  return map.back().second;
}

// Unicode's White_Space characters, as UTF-8.
constexpr std::string_view kWhiteSpace[] = {
    "\t",     "\n",     "\v",     "\f",     "\r",     " ",      "\u0085", "\u00A0", "\u1680",
    "\u2000", "\u2001", "\u2002", "\u2003", "\u2004", "\u2005", "\u2006", "\u2007", "\u2008",
    "\u2009", "\u200A", "\u2028", "\u2029", "\u202F", "\u205F", "\u3000"};

std::string_view trim(std::string_view s) {
  for (bool cut = true; cut;) {
    cut = false;
    for (std::string_view w : kWhiteSpace) {
      if (s.starts_with(w)) {
        s.remove_prefix(w.size());
        cut = true;
      }
      if (s.ends_with(w)) {
        s.remove_suffix(w.size());
        cut = true;
      }
    }
  }
  return s;
}

// Each piece between semicolons, trimmed and split at single blanks: its first part names the
// directive, the rest are its sources. A directive named twice keeps the later sources.
PolicyMap parse_policy(std::string_view text) {
  PolicyMap map;
  while (true) {
    const std::size_t semi = text.find(';');
    const std::string_view piece = trim(text.substr(0, semi));
    std::vector<std::string> parts;
    for (std::size_t start = 0;;) {
      const std::size_t blank = piece.find(' ', start);
      parts.emplace_back(piece.substr(start, blank == std::string_view::npos ? blank : blank - start));
      if (blank == std::string_view::npos) break;
      start = blank + 1;
    }
    std::string name = std::move(parts.front());
    parts.erase(parts.begin());
    directive(map, name) = std::move(parts);
    if (semi == std::string_view::npos) break;
    text.remove_prefix(semi + 1);
  }
  return map;
}

std::uint64_t random_nonce() {
  std::uint64_t value = 0;
  // getrandom on a small buffer does not return short once the pool is initialised.
  while (getrandom(&value, sizeof value, 0) != static_cast<ssize_t>(sizeof value)) {
  }
  return value;
}

std::vector<std::string> replace_nonces(std::string& page, std::string_view placeholder) {
  std::vector<std::string> nonces;
  std::size_t at = 0;
  while ((at = page.find(placeholder, at)) != std::string::npos) {
    std::string nonce = std::to_string(random_nonce());
    page.replace(at, placeholder.size(), nonce);
    at += nonce.size();
    nonces.push_back(std::move(nonce));
  }
  return nonces;
}

void extend(PolicyMap& map, std::string_view name, const std::vector<std::string>& nonces,
            const std::vector<std::string_view>& digests) {
  if (nonces.empty() && digests.empty()) return;
  std::vector<std::string>& sources = directive(map, name);
  bool has_self = false;
  for (const auto& s : sources) has_self = has_self || s == "'self'";
  if (!has_self) sources.emplace_back("'self'");
  for (const auto& n : nonces) sources.push_back("'nonce-" + n + "'");
  for (auto d : digests) sources.emplace_back(d);
}

std::string write_policy(const PolicyMap& map) {
  std::string out;
  for (const auto& [name, sources] : map) {
    if (!out.empty()) out += "; ";
    // The name, one blank, the sources joined by single blanks (a directive without sources
    // keeps its blank).
    out += name;
    out += ' ';
    for (std::size_t i = 0; i < sources.size(); ++i) {
      if (i) out += ' ';
      out += sources[i];
    }
  }
  return out;
}

}  // namespace

bool PolicyModification::allows(std::string_view directive) const {
  if (const bool* on = std::get_if<bool>(&setting)) return *on;
  for (const std::string& untouched : std::get<std::vector<std::string>>(setting))
    if (untouched == directive) return false;
  return true;
}

std::string_view release_policy() { return kReleasePolicy; }

std::string_view development_policy() { return kDevelopmentPolicy; }

std::optional<std::string> page_policy_header(std::string_view final_key, std::string& page_text,
                                              std::optional<std::string_view> policy,
                                              PolicyModification modification, const FrontEndAssets& assets) {
  if (!policy) return std::nullopt;
  PolicyMap map = parse_policy(*policy);
  std::vector<std::string_view> scripts, styles;
  for (const CspDigest& d : assets.digests_for_page(final_key))
    (d.kind == CspDigest::Kind::script ? scripts : styles).push_back(d.source);
  if (modification.allows("script-src"))
    extend(map, "script-src", replace_nonces(page_text, kScriptNoncePlaceholder), scripts);
  if (modification.allows("style-src"))
    extend(map, "style-src", replace_nonces(page_text, kStyleNoncePlaceholder), styles);
  return write_policy(map);
}

}  // namespace sorvel::appconfig
