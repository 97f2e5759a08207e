#include "src/export/world_reader/reader_url.hpp"

#include <unicode/uidna.h>

#include <cstdint>
#include <vector>

#include "json/utf8/digit_values.hpp"
#include "src/export/common/ipv6_address.hpp"

namespace sorvel::exporting::world_reader {
namespace {

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
enum class EncodeSet { C0, Fragment, Query, SpecialQuery, Path, Userinfo };

bool in_set(unsigned char c, EncodeSet set) {
  if (c < 0x20 || c > 0x7E) return true;
  if (set == EncodeSet::C0) return false;
  if (set == EncodeSet::Fragment) return c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
  const bool query = c == ' ' || c == '"' || c == '#' || c == '<' || c == '>';
  if (set == EncodeSet::Query) return query;
  if (set == EncodeSet::SpecialQuery) return query || c == '\'';
  const bool path = query || c == '?' || c == '`' || c == '{' || c == '}';
  if (set == EncodeSet::Path) return path;
  return path || c == '/' || c == ':' || c == ';' || c == '=' || c == '@' || c == '[' || c == '^' ||
         c == '\\' || c == ']' || c == '|';
}

void encode_into(std::string& out, std::string_view text, EncodeSet set) {
  static constexpr char digits[] = "0123456789ABCDEF";
  for (unsigned char c : text) {
    if (in_set(c, set)) {
      out += '%';
      out += digits[c >> 4];
      out += digits[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
}

std::string percent_decode(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && is_hex(text[i + 1]) && is_hex(text[i + 2])) {
      out += static_cast<char>(json::hex_digit(text[i + 1]) * 16 + json::hex_digit(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

int default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return -1;
}

bool is_special(std::string_view scheme) { return default_port(scheme) >= 0 || scheme == "file"; }

bool forbidden_host(unsigned char c) {
  switch (c) {
    case 0:
    case '\t':
    case '\n':
    case '\r':
    case ' ':
    case '#':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '@':
    case '[':
    case '\\':
    case ']':
    case '^':
    case '|':
      return true;
    default:
      return false;
  }
}
bool forbidden_domain(unsigned char c) { return forbidden_host(c) || c < 0x20 || c == '%' || c == 0x7F; }

// One IPv4 number part: decimal, octal with a leading 0, hexadecimal with 0x.
std::optional<std::uint64_t> ipv4_number(std::string_view part) {
  if (part.empty()) return std::nullopt;
  int radix = 10;
  if (part.size() >= 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
    radix = 16;
    part.remove_prefix(2);
  } else if (part.size() >= 2 && part[0] == '0') {
    radix = 8;
    part.remove_prefix(1);
  }
  if (part.empty()) return 0;
  std::uint64_t value = 0;
  for (char c : part) {
    int digit;
    if (radix == 16 && is_hex(c))
      digit = json::hex_digit(c);
    else if (radix == 10 && is_digit(c))
      digit = c - '0';
    else if (radix == 8 && c >= '0' && c <= '7')
      digit = c - '0';
    else
      return std::nullopt;
    value = value * radix + digit;
    if (value > 0xFFFFFFFFFFull) value = 0xFFFFFFFFFFull;  // saturate: anything this large fails
  }
  return value;
}

std::vector<std::string_view> split_dots(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '.') {
      parts.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

bool ends_in_number(std::string_view host) {
  auto parts = split_dots(host);
  if (parts.back().empty()) {
    if (parts.size() == 1) return false;
    parts.pop_back();
  }
  std::string_view last = parts.back();
  if (!last.empty()) {
    bool digits = true;
    for (char c : last) digits = digits && is_digit(c);
    if (digits) return true;
  }
  return ipv4_number(last).has_value();
}

std::optional<std::string> parse_ipv4(std::string_view host) {
  auto parts = split_dots(host);
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  if (parts.size() > 4) return std::nullopt;
  std::vector<std::uint64_t> numbers;
  for (auto part : parts) {
    auto n = ipv4_number(part);
    if (!n) return std::nullopt;
    numbers.push_back(*n);
  }
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i)
    if (numbers[i] > 255) return std::nullopt;
  std::uint64_t limit = 1;
  for (std::size_t i = 0; i < 5 - numbers.size(); ++i) limit *= 256;
  if (numbers.back() >= limit) return std::nullopt;
  std::uint64_t address = numbers.back();
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) address += numbers[i] << (8 * (3 - i));
  std::string out;
  for (int i = 3; i >= 0; --i) {
    out += std::to_string((address >> (8 * i)) & 255);
    if (i) out += '.';
  }
  return out;
}

std::optional<std::string> domain_to_ascii(const std::string& domain) {
  UErrorCode status = U_ZERO_ERROR;
  static UIDNA* idna = uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ |
                                           UIDNA_NONTRANSITIONAL_TO_ASCII | UIDNA_NONTRANSITIONAL_TO_UNICODE,
                                       &status);
  if (!idna) return std::nullopt;
  status = U_ZERO_ERROR;
  UIDNAInfo info = UIDNA_INFO_INITIALIZER;
  std::string out(domain.size() * 4 + 64, '\0');
  int32_t length = uidna_nameToASCII_UTF8(idna, domain.data(), static_cast<int32_t>(domain.size()),
                                          out.data(), static_cast<int32_t>(out.size()), &info, &status);
  if (U_FAILURE(status)) return std::nullopt;
  constexpr std::uint32_t ignored = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                    UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | UIDNA_ERROR_LEADING_HYPHEN |
                                    UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;
  if (info.errors & ~ignored) return std::nullopt;
  out.resize(static_cast<std::size_t>(length));
  if (out.empty()) return std::nullopt;
  return out;
}

std::optional<std::string> parse_host(std::string_view input, bool special) {
  if (!input.empty() && input.front() == '[') {
    if (input.back() != ']') return std::nullopt;
    return canonical_ipv6_host(input.substr(1, input.size() - 2));
  }
  if (!special) {
    for (unsigned char c : input)
      if (forbidden_host(c)) return std::nullopt;
    std::string out;
    encode_into(out, input, EncodeSet::C0);
    return out;
  }
  std::string domain = percent_decode(input);
  auto ascii = domain_to_ascii(domain);
  if (!ascii) return std::nullopt;
  for (unsigned char c : *ascii)
    if (forbidden_domain(c)) return std::nullopt;
  if (ends_in_number(*ascii)) return parse_ipv4(*ascii);
  return ascii;
}

bool single_dot(std::string_view s) { return s == "." || s == "%2e" || s == "%2E"; }
bool double_dot(std::string_view s) {
  if (s.size() == 2) return s == "..";
  if (s.size() == 4) {
    std::string l;
    for (char c : s) l += lower(c);
    return l == ".%2e" || l == "%2e.";
  }
  if (s.size() == 6) {
    std::string l;
    for (char c : s) l += lower(c);
    return l == "%2e%2e";
  }
  return false;
}

// The path of a URL with a host or a path beginning with "/": segments with "." and ".." read.
std::vector<std::string> parse_path(std::string_view text, bool special) {
  std::vector<std::string> path;
  if (text.empty()) return path;
  std::size_t start = 0;
  // The text begins with the first separator (or is empty for a special URL with no path).
  if (!text.empty() && (text[0] == '/' || (special && text[0] == '\\'))) start = 1;
  for (std::size_t i = start; i <= text.size(); ++i) {
    const bool end = i == text.size();
    if (!end && !(text[i] == '/' || (special && text[i] == '\\'))) continue;
    std::string_view segment = text.substr(start, i - start);
    if (double_dot(segment)) {
      if (!path.empty()) path.pop_back();
      if (end) path.emplace_back();
    } else if (single_dot(segment)) {
      if (end) path.emplace_back();
    } else {
      std::string encoded;
      encode_into(encoded, segment, EncodeSet::Path);
      path.push_back(std::move(encoded));
    }
    start = i + 1;
  }
  return path;
}

}  // namespace

std::optional<ParsedUrl> parse_absolute_url(std::string_view raw) {
  std::size_t begin = 0, end = raw.size();
  while (begin < end && static_cast<unsigned char>(raw[begin]) <= 0x20) ++begin;
  while (end > begin && static_cast<unsigned char>(raw[end - 1]) <= 0x20) --end;
  std::string input;
  for (std::size_t i = begin; i < end; ++i)
    if (raw[i] != '\t' && raw[i] != '\n' && raw[i] != '\r') input += raw[i];

  if (input.empty() || !is_alpha(input[0])) return std::nullopt;
  std::size_t colon = 1;
  while (colon < input.size() && (is_alpha(input[colon]) || is_digit(input[colon]) || input[colon] == '+' ||
                                  input[colon] == '-' || input[colon] == '.'))
    ++colon;
  if (colon >= input.size() || input[colon] != ':') return std::nullopt;
  ParsedUrl url;
  for (std::size_t i = 0; i < colon; ++i) url.scheme += lower(input[i]);
  std::string_view rest = std::string_view(input).substr(colon + 1);
  const bool special = is_special(url.scheme);
  if (url.scheme == "file") {
    url.href = url.scheme + ":" + std::string(rest);  // never kept by the link policy
    return url;
  }

  // The fragment and the query come off the end first.
  std::optional<std::string> fragment, query;
  if (auto hash = rest.find('#'); hash != std::string_view::npos) {
    fragment.emplace();
    encode_into(*fragment, rest.substr(hash + 1), EncodeSet::Fragment);
    rest = rest.substr(0, hash);
  }
  std::optional<std::string_view> raw_query;
  if (auto q = rest.find('?'); q != std::string_view::npos) {
    raw_query = rest.substr(q + 1);
    rest = rest.substr(0, q);
  }

  std::optional<std::string> host;
  std::string userinfo;
  std::string port_text;
  std::string path_text;
  bool opaque = false;
  auto is_slash = [&](char c) { return c == '/' || (special && c == '\\'); };

  if (special || (rest.size() >= 2 && rest[0] == '/' && rest[1] == '/')) {
    std::size_t p = 0;
    if (special) {
      while (p < rest.size() && is_slash(rest[p])) ++p;
    } else {
      p = 2;
    }
    std::size_t authority_end = p;
    while (authority_end < rest.size() && !is_slash(rest[authority_end])) ++authority_end;
    std::string_view authority = rest.substr(p, authority_end - p);
    path_text = std::string(rest.substr(authority_end));
    if (auto at = authority.rfind('@'); at != std::string_view::npos) {
      std::string_view credentials = authority.substr(0, at);
      authority = authority.substr(at + 1);
      auto split = credentials.find(':');
      std::string user, password;
      encode_into(user, credentials.substr(0, split), EncodeSet::Userinfo);
      if (split != std::string_view::npos)
        encode_into(password, credentials.substr(split + 1), EncodeSet::Userinfo);
      if (!user.empty() || !password.empty()) {
        userinfo = user;
        if (!password.empty()) userinfo += ":" + password;
        userinfo += "@";
      }
      if (authority.empty()) return std::nullopt;
    }
    std::string_view host_text = authority;
    bool in_brackets = false;
    for (std::size_t i = 0; i < authority.size(); ++i) {
      if (authority[i] == '[') in_brackets = true;
      if (authority[i] == ']') in_brackets = false;
      if (authority[i] == ':' && !in_brackets) {
        host_text = authority.substr(0, i);
        port_text = std::string(authority.substr(i + 1));
        break;
      }
    }
    if (host_text.empty()) {
      if (special || !userinfo.empty() || !port_text.empty()) return std::nullopt;
      host = std::string();
    } else {
      host = parse_host(host_text, special);
      if (!host) return std::nullopt;
    }
    if (!port_text.empty()) {
      std::uint64_t port = 0;
      for (char c : port_text) {
        if (!is_digit(c)) return std::nullopt;
        port = port * 10 + (c - '0');
        if (port > 65535) return std::nullopt;
      }
      port_text = static_cast<int>(port) == default_port(url.scheme) ? "" : std::to_string(port);
    }
  } else if (!rest.empty() && rest[0] == '/') {
    path_text = std::string(rest);
  } else {
    opaque = true;
    std::string encoded;
    encode_into(encoded, rest, EncodeSet::C0);
    path_text = std::move(encoded);
  }

  if (raw_query) {
    query.emplace();
    encode_into(*query, *raw_query, special ? EncodeSet::SpecialQuery : EncodeSet::Query);
  }

  std::string& href = url.href;
  href = url.scheme + ":";
  if (host) {
    href += "//" + userinfo + *host;
    if (!port_text.empty()) href += ":" + port_text;
  }
  if (opaque) {
    href += path_text;
  } else {
    std::vector<std::string> path = parse_path(path_text, special);
    if (special && path.empty()) path.emplace_back();
    if (!host && path.size() > 1 && path[0].empty()) href += "/.";
    for (const auto& segment : path) href += "/" + segment;
  }
  if (query) href += "?" + *query;
  if (fragment) href += "#" + *fragment;
  return url;
}

}  // namespace sorvel::exporting::world_reader
