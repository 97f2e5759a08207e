#include "src/export/checks/listening_url.hpp"

#include <unicode/uidna.h>

#include <cctype>

#include "src/export/common/sections.hpp"

namespace sorvel::exporting {

namespace {

bool is_ascii_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Percent-encodes controls, spaces, non-ASCII bytes and the characters `extra` names.
std::string encoded(std::string_view text, std::string_view extra) {
  static const char* const kHex = "0123456789ABCDEF";
  std::string out;
  for (char ch : text) {
    const auto byte = static_cast<unsigned char>(ch);
    if (byte <= 0x20 || byte >= 0x7F || extra.find(ch) != std::string_view::npos) {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    } else {
      out += ch;
    }
  }
  return out;
}

// The host in its ASCII form through IDNA (UTS #46), or nothing when it cannot be one.
std::optional<std::string> ascii_host(std::string_view host) {
  if (host.empty()) return std::nullopt;
  if (host.front() == '[') {
    if (host.size() < 3 || host.back() != ']') return std::nullopt;
    for (char c : host.substr(1, host.size() - 2))
      if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.') return std::nullopt;
    std::string out;
    for (char c : host) out += lower(c);
    return out;
  }
  static constexpr std::string_view kForbidden = " #%/:<>?@[\\]^|";
  for (char c : host)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F || kForbidden.find(c) != std::string_view::npos)
      return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  UIDNA* idna = uidna_openUTS46(UIDNA_NONTRANSITIONAL_TO_ASCII | UIDNA_CHECK_BIDI, &status);
  if (U_FAILURE(status)) return std::nullopt;
  std::string out(host.size() * 4 + 64, '\0');
  UIDNAInfo info = UIDNA_INFO_INITIALIZER;
  const int32_t length = uidna_nameToASCII_UTF8(idna, host.data(), static_cast<int32_t>(host.size()), out.data(),
                                                static_cast<int32_t>(out.size()), &info, &status);
  uidna_close(idna);
  if (U_FAILURE(status) || info.errors != 0 || length <= 0) return std::nullopt;
  out.resize(static_cast<std::size_t>(length));
  return out;
}

}  // namespace

std::optional<std::string> valid_listening_url(std::string_view text) {
  const std::string url = trimmed(text);
  // The scheme: a letter, then letters, digits, "+", "-" or "."; it must be "https".
  const std::size_t colon = url.find(':');
  if (colon == std::string::npos || colon == 0 || !is_ascii_alpha(url[0])) return std::nullopt;
  std::string scheme;
  for (std::size_t i = 0; i < colon; ++i) {
    const char c = url[i];
    if (!is_ascii_alpha(c) && !is_ascii_digit(c) && c != '+' && c != '-' && c != '.') return std::nullopt;
    scheme += lower(c);
  }
  if (scheme != "https") return std::nullopt;

  // An https URL's slashes may be forward or backward, and any number of them.
  std::size_t at = colon + 1;
  while (at < url.size() && (url[at] == '/' || url[at] == '\\')) ++at;
  const std::size_t authority_end = url.find_first_of("/\\?#", at);
  std::string_view authority = std::string_view(url).substr(at, authority_end == std::string::npos
                                                                    ? std::string::npos
                                                                    : authority_end - at);
  const std::string_view rest =
      authority_end == std::string::npos ? std::string_view() : std::string_view(url).substr(authority_end);

  // Credentials: an empty user name is allowed ("https://@host"), a password never.
  if (const std::size_t sign = authority.rfind('@'); sign != std::string_view::npos) {
    const std::string_view credentials = authority.substr(0, sign);
    const std::size_t split = credentials.find(':');
    if (credentials.substr(0, split).size() > 0) return std::nullopt;
    if (split != std::string_view::npos && credentials.size() > split + 1) return std::nullopt;
    authority = authority.substr(sign + 1);
  }

  std::string_view host_text = authority;
  std::string port;
  const std::size_t bracket = authority.rfind(']');
  const std::size_t port_colon = authority.rfind(':');
  if (port_colon != std::string_view::npos && (bracket == std::string_view::npos || port_colon > bracket)) {
    host_text = authority.substr(0, port_colon);
    const std::string_view digits = authority.substr(port_colon + 1);
    unsigned long value = 0;
    for (char c : digits) {
      if (!is_ascii_digit(c)) return std::nullopt;
      value = value * 10 + static_cast<unsigned long>(c - '0');
      if (value > 65535) return std::nullopt;
    }
    if (!digits.empty() && value != 443) port = std::to_string(value);
  }
  const auto host = ascii_host(host_text);
  if (!host || host->empty()) return std::nullopt;

  std::string path, query, fragment;
  std::string_view remaining = rest;
  if (const std::size_t hash = remaining.find('#'); hash != std::string_view::npos) {
    fragment = "#" + encoded(remaining.substr(hash + 1), "\"<>`");
    remaining = remaining.substr(0, hash);
  }
  if (const std::size_t question = remaining.find('?'); question != std::string_view::npos) {
    query = "?" + encoded(remaining.substr(question + 1), "\"#<>'");
    remaining = remaining.substr(0, question);
  }
  for (char c : remaining) path += c == '\\' ? '/' : c;
  path = encoded(path, "\"#<>?`{}");
  if (path.empty()) path = "/";
  return "https://" + *host + (port.empty() ? "" : ":" + port) + path + query + fragment;
}

}  // namespace sorvel::exporting
