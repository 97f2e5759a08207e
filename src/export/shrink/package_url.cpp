/*
 * Turns references found in a book into archive paths by treating the book as a web site on one
 * fixed https host. resolve_package_reference drives this: it checks the raw text, builds a base
 * URL with package_url from the referring file's path, lets parse_url_reference resolve against
 * it, and decodes the path of the result if scheme and host still match. parse_url_reference reads
 * the scheme and passes on to parse_authority, parse_relative or parse_non_special, which fill a
 * PackageUrl. Nothing is kept between calls, and a refusal comes back as an error with its
 * message.
 */
#include "src/export/shrink/package_url.hpp"

#include <unicode/uchar.h>
#include <unicode/uidna.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "json/utf8/ascii_case.hpp"
#include "src/export/checks/preflight_stages.hpp"
#include "src/export/common/ipv6_address.hpp"

namespace sorvel::exporting::shrink {
namespace {

bool is_ascii_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex_digit(char c) { return is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }


bool is_special_scheme(std::string_view scheme) {
  return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" || scheme == "ftp" ||
         scheme == "file";
}

std::optional<std::uint16_t> default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return std::nullopt;
}

// The percent-encode sets: C0 controls, fragment, query (the special one adds "'"), path,
// userinfo, and a package path segment (which also escapes "/" and "%").
enum class EncodeSet { control, fragment, query, special_query, path, userinfo, segment };

// Bytes from 0x7F up are escaped in every set, so UTF-8 goes out byte by byte. "%" is escaped only
// in a package segment: text from a reference already carries its escapes and "%20" must not
// become "%2520", while in a stored file name "%" is a plain character.
bool needs_encoding(unsigned char c, EncodeSet set) {
  if (c < 0x20 || c >= 0x7F) return true;
  if (set == EncodeSet::control) return false;
  switch (c) {
    case ' ': case '"': case '<': case '>': return true;
    case '`': return set != EncodeSet::query && set != EncodeSet::special_query;
    case '#': return set != EncodeSet::fragment;
    case '\'': return set == EncodeSet::special_query;
    case '?': case '{': case '}': return set == EncodeSet::path || set == EncodeSet::userinfo || set == EncodeSet::segment;
    case '/': return set == EncodeSet::userinfo || set == EncodeSet::segment;
    case '%': return set == EncodeSet::segment;
    case ':': case ';': case '=': case '@': case '[': case '\\': case ']': case '^': case '|':
      return set == EncodeSet::userinfo;
    default: return false;
  }
}

std::string percent_encode(std::string_view text, EncodeSet set) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    // char may be signed; without the cast a byte such as 0xC3 could give a negative index into
    // kHex. As unsigned it splits into 12 and 3, giving "%C3".
    const auto c = static_cast<unsigned char>(ch);
    if (needs_encoding(c, set)) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += ch;
    }
  }
  return out;
}

bool is_single_dot(std::string_view segment) { return segment == "." || json::ascii_lower(segment) == "%2e"; }

// Escaped dots count as dots, as the URL Standard has it, so "%2E%2e/" climbs a directory just as
// "../" does.
bool is_double_dot(std::string_view segment) {
  const auto s = json::ascii_lower(segment);
  return s == ".." || s == ".%2e" || s == "%2e." || s == "%2e%2e";
}

// Gives at least one segment, even for empty text, and keeps empty ones: "a/b/" becomes "a", "b"
// and "". That last empty segment is what preserves a trailing slash in join_path.
std::vector<std::string> split_path(std::string_view path) {
  std::vector<std::string> segments;
  std::size_t start = 0;
  while (true) {
    const auto slash = path.find('/', start);
    segments.emplace_back(path.substr(start, slash == std::string_view::npos ? path.npos : slash - start));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return segments;
}

// Applies the segments of a path (already relative to `stack`) the way the URL parser does.
void push_segments(std::vector<std::string>& stack, std::string_view path) {
  const auto segments = split_path(path);
  for (std::size_t i = 0; i < segments.size(); ++i) {
    const bool last = i + 1 == segments.size();
    const auto& segment = segments[i];
    // With OEBPS and text on the stack, "../img/a.png" leaves OEBPS, img, a.png. Going up from an
    // empty stack does nothing, so dot segments cannot climb above the root. One at the end names
    // a directory, hence the empty segment that makes the path end in a slash.
    if (is_double_dot(segment)) {
      if (!stack.empty()) stack.pop_back();
      if (last) stack.emplace_back();
    } else if (is_single_dot(segment)) {
      if (last) stack.emplace_back();
    } else {
      stack.push_back(percent_encode(segment, EncodeSet::path));
    }
  }
}

std::string join_path(const std::vector<std::string>& stack) {
  std::string out;
  for (const auto& segment : stack) out += "/" + segment;
  return out.empty() ? "/" : out;
}

// Undoes join_path and drops the file name: "/OEBPS/text/c1.xhtml" gives OEBPS and text, and "/"
// gives an empty stack. The segments are escaped already and must not be encoded again.
std::vector<std::string> base_directory(const PackageUrl& base) {
  auto stack = split_path(std::string_view(base.path).substr(base.path.empty() ? 0 : 1));
  if (!stack.empty()) stack.pop_back();
  return stack;
}

// The prefix sets the base: "0x7f" is 127, "010" is 8, "08" is no number, and "0x" alone is 0.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view text) {
  if (text.empty()) return std::nullopt;
  int radix = 10;
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    radix = 16;
    text.remove_prefix(2);
  } else if (text.size() >= 2 && text[0] == '0') {
    radix = 8;
    text.remove_prefix(1);
  }
  std::uint64_t value = 0;
  for (const char c : text) {
    int digit = -1;
    if (is_ascii_digit(c)) digit = c - '0';
    else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0 || digit >= radix) return std::nullopt;
    value = value * radix + digit;
    // Stops far above the largest address but well before 64 bits could wrap, so parse_host can
    // still tell that a value is too large.
    if (value > 0xFFFFFFFFull * 256) return std::nullopt;
  }
  return value;
}

// The host of a special URL: IPv6 in brackets, IPv4 when the last label is a number, else a
// domain through IDNA.
Result<std::string> parse_host(std::string_view input) {
  if (input.empty()) return make_error("empty host");
  if (input.front() == '[') {
    if (input.back() != ']') return make_error("invalid IPv6 address");
    auto address = canonical_ipv6_host(input.substr(1, input.size() - 2));
    if (!address) return make_error("invalid IPv6 address");
    return std::move(*address);
  }
  auto decoded = percent_decode_path(input);
  if (!decoded) return make_error("invalid domain character");
  std::string ascii;
  {
    UErrorCode status = U_ZERO_ERROR;
    UIDNA* idna = uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII, &status);
    if (U_FAILURE(status)) return make_error("invalid international domain name");
    std::string out(decoded->size() * 4 + 64, '\0');
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    const auto length = uidna_nameToASCII_UTF8(idna, decoded->data(), static_cast<int32_t>(decoded->size()),
                                               out.data(), static_cast<int32_t>(out.size()), &info, &status);
    uidna_close(idna);
    // The URL rules check neither label lengths nor hyphens.
    const auto fatal = info.errors & ~(UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                       UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | UIDNA_ERROR_LEADING_HYPHEN |
                                       UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4);
    if (U_FAILURE(status) || fatal) return make_error("invalid international domain name");
    out.resize(static_cast<std::size_t>(length));
    ascii = json::ascii_lower(out);
  }
  if (ascii.empty()) return make_error("empty host");
  // Checked after decoding and conversion, because an escape can bring in a delimiter: "a%2Fb" has
  // become "a/b" here and is refused.
  for (const char ch : ascii) {
    const auto c = static_cast<unsigned char>(ch);
    if (c <= 0x20 || c == 0x7F || std::string_view("#%/:<>?@[\\]^|").find(ch) != std::string_view::npos)
      return make_error("invalid domain character");
  }
  std::vector<std::string> labels;
  std::size_t start = 0;
  while (true) {
    const auto dot = ascii.find('.', start);
    labels.emplace_back(ascii.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  // One trailing dot is ignored for the IPv4 test only; a domain is returned with it.
  if (labels.size() > 1 && labels.back().empty()) labels.pop_back();
  const auto& last = labels.back();
  const bool ends_in_number =
      !last.empty() && (std::all_of(last.begin(), last.end(), is_ascii_digit) || parse_ipv4_number(last));
  if (!ends_in_number) return ascii;
  if (labels.size() > 4) return make_error("invalid IPv4 address");
  std::uint64_t address = 0;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    const auto number = parse_ipv4_number(labels[i]);
    if (!number) return make_error("invalid IPv4 address");
    const bool final_label = i + 1 == labels.size();
    if (!final_label && *number > 255) return make_error("invalid IPv4 address");
    if (final_label) {
      // The last label fills all bytes the others leave. For "127.1" that is 5 - 2 = 3 bytes, so 1
      // must stay below 2^24, and 127 shifted by 24 plus 1 gives 127.0.0.1. With four labels the
      // limit is 256.
      const auto remaining = 5 - labels.size();
      if (*number >= (1ull << (8 * remaining))) return make_error("invalid IPv4 address");
      address += *number;
    } else {
      address += *number << (8 * (3 - i));
    }
  }
  return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 255) + "." +
         std::to_string((address >> 8) & 255) + "." + std::to_string(address & 255);
}

// Digits only, at most 65535 (leading zeros allowed); an empty port is no port.
Result<std::optional<std::uint16_t>> parse_port(std::string_view digits) {
  if (digits.empty()) return std::optional<std::uint16_t>();
  std::uint32_t value = 0;
  for (const char c : digits) {
    if (!is_ascii_digit(c)) return make_error("invalid port number");
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
    // Tested after each digit, so value cannot grow past 655359 and wrap, however long the text
    // is.
    if (value > 65535) return make_error("invalid port number");
  }
  return std::optional<std::uint16_t>(static_cast<std::uint16_t>(value));
}

// "//user:pass@host:port/path?query#fragment" for a special scheme; `rest` starts after the
// slashes. The credentials are everything before the last "@".
Result<PackageUrl> parse_authority(std::string scheme, std::string_view rest) {
  const auto end = rest.find_first_of("/?#");
  auto authority = rest.substr(0, end);
  rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
  PackageUrl url;
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
    const auto credentials = authority.substr(0, at);
    const auto colon = credentials.find(':');
    url.username = percent_encode(credentials.substr(0, colon), EncodeSet::userinfo);
    if (colon != std::string_view::npos) url.password = percent_encode(credentials.substr(colon + 1), EncodeSet::userinfo);
    authority.remove_prefix(at + 1);
    if (authority.empty()) return make_error("empty host");
  }
  std::string_view host_text = authority, port_text;
  const auto close = authority.front() == '[' ? authority.find(']') : std::string_view::npos;
  // The search starts at the closing bracket to pass over the colons of an IPv6 address:
  // "[::1]:8080" splits into "[::1]" and "8080".
  const auto colon = authority.find(':', close == std::string_view::npos ? 0 : close);
  if (colon != std::string_view::npos) {
    host_text = authority.substr(0, colon);
    port_text = authority.substr(colon + 1);
  }
  if (scheme == "file") {
    url.scheme = std::move(scheme);
    url.path = std::string(rest);
    return url;
  }
  auto host = parse_host(host_text);
  if (!host) return std::move(host).take_error();
  auto port = parse_port(port_text);
  if (!port) return std::move(port).take_error();
  if (*port != default_port(scheme)) url.port = *port;
  url.scheme = std::move(scheme);
  url.host = std::move(*host);
  const auto query_at = rest.find_first_of("?#");
  std::vector<std::string> stack;
  push_segments(stack, rest.substr(rest.empty() ? 0 : 1, query_at == std::string_view::npos ? rest.npos : query_at - 1));
  url.path = join_path(stack);
  rest = query_at == std::string_view::npos ? std::string_view() : rest.substr(query_at);
  if (!rest.empty() && rest.front() == '?') {
    const auto hash = rest.find('#');
    url.query = percent_encode(rest.substr(1, hash == std::string_view::npos ? rest.npos : hash - 1),
                               EncodeSet::special_query);
    rest = hash == std::string_view::npos ? std::string_view() : rest.substr(hash);
  }
  if (!rest.empty() && rest.front() == '#') url.fragment = percent_encode(rest.substr(1), EncodeSet::fragment);
  return url;
}

// rest must be empty or start at the first "?" or "#". A "?" after the "#" belongs to the
// fragment. url.scheme has to be set beforehand, as it selects the query's encode set. "a?" gives
// an empty query, which differs from none: text() writes the "?" again.
void take_query_and_fragment(PackageUrl& url, std::string_view rest) {
  if (!rest.empty() && rest.front() == '?') {
    const auto hash = rest.find('#');
    url.query = percent_encode(rest.substr(1, hash == std::string_view::npos ? rest.npos : hash - 1),
                               is_special_scheme(url.scheme) ? EncodeSet::special_query : EncodeSet::query);
    rest = hash == std::string_view::npos ? std::string_view() : rest.substr(hash);
  }
  if (!rest.empty() && rest.front() == '#') url.fragment = percent_encode(rest.substr(1), EncodeSet::fragment);
}

// A reference without a scheme of its own, or "https:foo" against an https base.
Result<PackageUrl> parse_relative(std::string_view rest, const PackageUrl& base) {
  if (!base.hierarchical) {  // an opaque base takes nothing but a fragment
    if (rest.empty() || rest.front() != '#') return make_error("relative URL without a base");
    PackageUrl url = base;
    url.fragment = percent_encode(rest.substr(1), EncodeSet::fragment);
    return url;
  }
  if (rest.size() >= 2 && rest[0] == '/' && rest[1] == '/') {
    while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
    return parse_authority(base.scheme, rest);
  }
  PackageUrl url = base;
  url.query.reset();
  url.fragment.reset();
  if (rest.empty() || rest.front() == '?' || rest.front() == '#') {
    url.path = base.path;
    // Against "/a.xhtml?v=1", an empty reference and "#n1" keep "?v=1", while "?v=2" replaces it.
    if (rest.empty() || rest.front() == '#') url.query = base.query;
    take_query_and_fragment(url, rest);
    return url;
  }
  const auto query_at = rest.find_first_of("?#");
  const auto path = rest.substr(0, query_at);
  std::vector<std::string> stack;
  // A leading slash starts from the root, otherwise from the folder of the base: against
  // "/OEBPS/c1.xhtml", "/c2.xhtml" stays as it is and "c2.xhtml" becomes "/OEBPS/c2.xhtml".
  if (path.front() == '/') {
    push_segments(stack, path.substr(1));
  } else {
    stack = base_directory(base);
    push_segments(stack, path);
  }
  url.path = join_path(stack);
  take_query_and_fragment(url, query_at == std::string_view::npos ? std::string_view() : rest.substr(query_at));
  return url;
}

// In a special URL a backslash before the query counts as a slash.
void backslashes_to_slashes(std::string& text) {
  const auto end = std::min(text.find_first_of("?#"), text.size());
  std::replace(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(end), '\\', '/');
}

// A URL of a scheme without hosts of the web's kind: an opaque path ("mailto:a@b.org"), or
// one that starts with "/" or "//", kept as written but for the escapes; then the query and
// the fragment.
Result<PackageUrl> parse_non_special(std::string scheme, std::string_view rest) {
  PackageUrl url;
  url.scheme = std::move(scheme);
  // Tells text() to write no "//" and host, and parse_relative to accept nothing but a fragment
  // against this URL.
  url.hierarchical = false;
  const auto query_at = rest.find_first_of("?#");
  url.path = percent_encode(rest.substr(0, query_at), rest.starts_with("/") ? EncodeSet::path : EncodeSet::control);
  take_query_and_fragment(url, query_at == std::string_view::npos ? std::string_view() : rest.substr(query_at));
  return url;
}

// i must lie inside the text and moves on even past a malformed sequence, so a caller's loop
// always makes progress.
std::optional<char32_t> decode_at(std::string_view text, std::size_t& i) {
  UChar32 c = 0;
  int32_t index = static_cast<int32_t>(i);
  U8_NEXT(reinterpret_cast<const std::uint8_t*>(text.data()), index, static_cast<int32_t>(text.size()), c);
  i = static_cast<std::size_t>(index);
  if (c < 0) return std::nullopt;
  return static_cast<char32_t>(c);
}

// Unicode white space removed from both ends; invalid UTF-8 stops the trimming there.
std::string_view trim_unicode_space(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t next = start;
    const auto c = decode_at(text, next);
    if (!c || !u_isUWhiteSpace(static_cast<UChar32>(*c))) break;
    start = next;
  }
  std::size_t end = text.size();
  while (end > start) {
    // Steps back over continuation bytes to the start of the last code point; U+3000 takes three
    // bytes. If decoding from there does not stop exactly at end, stray bytes follow and the
    // trimming stops.
    std::size_t begin = end - 1;
    while (begin > start && (static_cast<unsigned char>(text[begin]) & 0xC0) == 0x80) --begin;
    std::size_t probe = begin;
    const auto c = decode_at(text, probe);
    if (!c || probe != end || !u_isUWhiteSpace(static_cast<UChar32>(*c))) break;
    end = begin;
  }
  return text.substr(start, end - start);
}

bool is_valid_utf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();)
    if (!decode_at(text, i)) return false;
  return true;
}

}  // namespace

std::string PackageUrl::text() const {
  std::string out = scheme + ":";
  if (hierarchical) {
    out += "//";
    if (!username.empty() || !password.empty()) out += username + (password.empty() ? "" : ":" + password) + "@";
    out += host;
    if (port) out += ":" + std::to_string(*port);
  }
  out += path;
  if (query) out += "?" + *query;
  if (fragment) out += "#" + *fragment;
  return out;
}

// Stricter than a URL parser, which lets a stray "%" through. "+" stays a plus sign.
Result<std::string> percent_decode_path(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    if (text.size() - i < 3) return make_error("Incomplete percent escape");
    if (!is_hex_digit(text[i + 1]) || !is_hex_digit(text[i + 2])) return make_error("Invalid percent escape");
    out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
    i += 2;
  }
  // Only the whole result can be judged, since one character may span several escapes: "%C3%A9" is
  // one letter, "%C3" alone is refused.
  if (!is_valid_utf8(out)) return make_error("A resource path is not UTF-8");
  return out;
}

Result<PackageUrl> package_url(std::string_view path) {
  PackageUrl url;
  url.scheme = "https";
  url.host = std::string(kPackageHost);
  std::vector<std::string> stack;
  // Works on a stored name, not on a URL, so "a#1.xhtml" becomes "a%231.xhtml" and is not cut at
  // the "#". Dot segments are left out and do not go up.
  for (const auto& segment : split_path(path)) {
    if (segment == "." || segment == "..") continue;
    stack.push_back(percent_encode(segment, EncodeSet::segment));
  }
  url.path = join_path(stack);
  return url;
}

Result<PackageUrl> parse_url_reference(std::string_view reference, const PackageUrl& base) {
  if (reference.size() > 0xFFFFFFFFull) return make_error("URLs more than 4 GB are not supported");
  // Tabs and line breaks vanish anywhere in the text, as in the URL Standard, so a reference
  // wrapped over two lines still resolves.
  std::string input;
  input.reserve(reference.size());
  for (const char c : reference)
    if (c != '\t' && c != '\n' && c != '\r') input += c;
  std::string_view rest = input;
  while (!rest.empty() && static_cast<unsigned char>(rest.front()) <= 0x20) rest.remove_prefix(1);
  while (!rest.empty() && static_cast<unsigned char>(rest.back()) <= 0x20) rest.remove_suffix(1);

  std::size_t i = 0;
  if (!rest.empty() && is_ascii_alpha(rest.front())) {
    i = 1;
    while (i < rest.size() && (is_ascii_alpha(rest[i]) || is_ascii_digit(rest[i]) || rest[i] == '+' ||
                               rest[i] == '-' || rest[i] == '.'))
      ++i;
  }
  if (i == 0 || i >= rest.size() || rest[i] != ':') {
    if (!is_special_scheme(base.scheme)) return parse_relative(rest, base);
    std::string relative(rest);
    backslashes_to_slashes(relative);
    return parse_relative(relative, base);
  }

  auto scheme = json::ascii_lower(rest.substr(0, i));
  std::string after(rest.substr(i + 1));
  if (!is_special_scheme(scheme)) return parse_non_special(std::move(scheme), after);
  backslashes_to_slashes(after);
  // The base's own scheme without "//" is a reference relative to the base ("https:c2.xhtml").
  if (scheme == base.scheme && !after.starts_with("//")) return parse_relative(after, base);
  std::string_view slashes = after;
  while (!slashes.empty() && slashes.front() == '/') slashes.remove_prefix(1);
  return parse_authority(std::move(scheme), slashes);
}

// Three outcomes: an error for text that is refused, an empty optional for a target outside the
// book, or a path to compare with stored entry names.
Result<std::optional<ResolvedReference>> resolve_package_reference(std::string_view base_path,
                                                                   std::string_view reference) {
  if (reference.find('\0') != std::string_view::npos || reference.find('\\') != std::string_view::npos)
    return make_error("Unsupported resource path");
  const auto trimmed = trim_unicode_space(reference);
  // Checks the whole reference, query and fragment included, so "c1.xhtml#50%" is refused. The
  // decoded text is thrown away: parsing it would make a "#" out of "%23" and cut the path there.
  if (auto checked = percent_decode_path(trimmed); !checked) return std::move(checked).take_error();
  auto base = package_url(base_path);
  if (!base) return std::move(base).take_error();
  auto url = parse_url_reference(trimmed, *base);
  if (!url) return make_error("Invalid resource URI: " + url.error());
  if (url->scheme == "javascript") return make_error("Scripted EPUBs cannot safely be shrunk");
  // package_url puts every file of the book on this host, so a plain relative path ends up on it,
  // and a mailto: reference or another site does not.
  if (url->scheme != "https" || url->host != kPackageHost) return std::optional<ResolvedReference>();
  std::string_view path = url->path;
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  // Back to the form of the archive: "OEBPS/a%20b.png" becomes "OEBPS/a b.png".
  auto decoded = percent_decode_path(path);
  if (!decoded) return std::move(decoded).take_error();
  return std::optional<ResolvedReference>(ResolvedReference{std::move(*decoded), std::move(*url)});
}

}  // namespace sorvel::exporting::shrink
