/*
 * Splits an ASCII address into its parts, joins the parts back into text, and converts queries
 * between encoded text and key-value pairs. Parsing leaves percent escapes in the path and query
 * as they stand; query_pairs decodes the query later, and form_encode writes a new one. Scheme and
 * host are lower-cased, so callers can compare them directly. A missing query, fragment or port is
 * kept apart from an empty one.
 */
#include "src/domain/world_media/media_url.hpp"

#include "json/utf8/digit_values.hpp"

namespace sorvel::domain {

namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The output is not scanned again, so %2B becomes '+' and does not turn into a space. An
// incomplete or non-hexadecimal escape such as %4 or %GG is copied as written.
std::string form_decode(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out += ' ';
    } else if (text[i] == '%' && i + 2 < text.size() && json::hex_digit(text[i + 1]) >= 0 &&
               json::hex_digit(text[i + 2]) >= 0) {
      out += static_cast<char>(json::hex_digit(text[i + 1]) * 16 + json::hex_digit(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

std::optional<MediaUrl> parse_media_url(std::string_view text) {
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u >= 0x7F || c == '\\') return std::nullopt;
  }
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0 || !is_alpha(text[0])) return std::nullopt;
  MediaUrl url;
  for (char c : text.substr(0, colon)) {
    if (!is_alpha(c) && !is_digit(c) && c != '+' && c != '-' && c != '.') return std::nullopt;
    url.scheme += lower(c);
  }
  std::string_view rest = text.substr(colon + 1);
  // The fragment is cut off before the query, because a '?' after '#' belongs to the fragment:
  // p?a#b?c gives the query a and the fragment b?c.
  if (const std::size_t hash = rest.find('#'); hash != std::string_view::npos) {
    url.fragment = std::string(rest.substr(hash + 1));
    rest = rest.substr(0, hash);
  }
  if (const std::size_t mark = rest.find('?'); mark != std::string_view::npos) {
    url.query = std::string(rest.substr(mark + 1));
    rest = rest.substr(0, mark);
  }
  // "about:blank" ends here, with the path "blank" and no host.
  if (!rest.starts_with("//")) {
    url.path = std::string(rest);
    return url;
  }
  url.has_authority = true;
  rest = rest.substr(2);
  const std::size_t slash = rest.find('/');
  std::string_view authority = rest.substr(0, slash);
  url.path = slash == std::string_view::npos ? "/" : std::string(rest.substr(slash));
  // The user part must go before the port is sought, or the colon in user:pw@host would be taken
  // for the port's.
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
    const std::string_view user = authority.substr(0, at);
    const std::size_t split = user.find(':');
    url.username = std::string(user.substr(0, split));
    if (split != std::string_view::npos) url.password = std::string(user.substr(split + 1));
    authority = authority.substr(at + 1);
  }
  // The port stays text; a colon with nothing after it gives an empty port, which still counts as
  // present.
  if (const std::size_t port = authority.rfind(':'); port != std::string_view::npos) {
    const std::string_view digits = authority.substr(port + 1);
    for (char c : digits)
      if (!is_digit(c)) return std::nullopt;
    url.port = std::string(digits);
    authority = authority.substr(0, port);
  }
  if (authority.empty()) return std::nullopt;
  for (char c : authority) {
    if (!is_alpha(c) && !is_digit(c) && c != '.' && c != '-') return std::nullopt;
    url.host += lower(c);
  }
  return url;
}

std::string MediaUrl::text() const {
  std::string out = scheme + ":";
  if (has_authority) {
    out += "//";
    if (!username.empty() || !password.empty()) {
      out += username;
      if (!password.empty()) out += ":" + password;
      out += "@";
    }
    out += host;
    if (port) out += ":" + *port;
  }
  out += path;
  if (query) out += "?" + *query;
  if (fragment) out += "#" + *fragment;
  return out;
}

QueryPairs query_pairs(const MediaUrl& url) {
  QueryPairs pairs;
  if (!url.query) return pairs;
  std::string_view rest = *url.query;
  while (true) {
    const std::size_t amp = rest.find('&');
    const std::string_view piece = rest.substr(0, amp);
    if (!piece.empty()) {
      const std::size_t eq = piece.find('=');
      // The piece is split at its first '=' and decoded afterwards, so an escaped separator stays
      // inside its value: a=b%26c&&d gives a with "b&c" and d with an empty value, the empty piece
      // between them being skipped.
      pairs.emplace_back(form_decode(piece.substr(0, eq)),
                         eq == std::string_view::npos ? std::string() : form_decode(piece.substr(eq + 1)));
    }
    if (amp == std::string_view::npos) break;
    rest = rest.substr(amp + 1);
  }
  return pairs;
}

std::string form_encode(const QueryPairs& pairs) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  auto encode = [](std::string_view text, std::string& out) {
    for (char c : text) {
      // Unsigned, so the shift below gives an index of 0 to 15 for bytes above 0x7F too. A
      // character of two UTF-8 bytes becomes two escapes, as é becomes %C3%A9.
      const auto u = static_cast<unsigned char>(c);
      if (is_alpha(c) || is_digit(c) || c == '*' || c == '-' || c == '.' || c == '_') {
        out += c;
      } else if (c == ' ') {
        out += '+';
      } else {
        out += '%';
        out += kHex[u >> 4];
        out += kHex[u & 0xF];
      }
    }
  };
  std::string out;
  for (const auto& [key, value] : pairs) {
    // Each pair writes at least '=', so an empty out means the first pair even when a key is
    // empty.
    if (!out.empty()) out += '&';
    encode(key, out);
    out += '=';
    encode(value, out);
  }
  return out;
}

std::optional<std::string> first_query_value(const QueryPairs& pairs, std::string_view key) {
  for (const auto& [k, v] : pairs)
    if (k == key) return v;
  return std::nullopt;
}

}  // namespace sorvel::domain
