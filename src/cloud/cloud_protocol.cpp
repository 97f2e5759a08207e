/*
 * Decides which address may receive a cloud request, builds the request URLs and judges what comes
 * back. An address goes through parse_url and then check_cloud_backend_address, and cloud_book_url
 * appends a checked identifier to the result. Answers pass check_cloud_status first; a success
 * body then goes to read_cloud_book_metadata, whose result the checks of uploads, revisions,
 * headers and downloaded bytes compare against. No state is kept between calls.
 */
#include "src/cloud/cloud_protocol.hpp"

#include <unicode/uidna.h>

#include <algorithm>
#include <cctype>

#include "json/text.hpp"

namespace sorvel::cloud_sync {

namespace {

constexpr std::string_view kInvalidIdentifier = "Invalid cloud book or operation identifier.";
constexpr std::string_view kInvalidAddress = "Invalid Sorvel backend address.";
constexpr std::string_view kNotApproved = "Cloud sync requires an approved secure Sorvel server.";
constexpr std::string_view kInvalidMetadata = "Sorvel Cloud returned invalid book metadata.";

bool is_hex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// A run that would pass the end of the text counts as no match, so parse_url may ask about a '%'
// that is the last character of a host.
bool hex_run(std::string_view text, std::size_t from, std::size_t count) {
  if (from + count > text.size()) return false;
  for (std::size_t i = from; i < from + count; ++i)
    if (!is_hex(text[i])) return false;
  return true;
}

bool hyphenated_uuid(std::string_view text) {
  if (text.size() != 36) return false;
  for (std::size_t at : {8u, 13u, 18u, 23u})
    if (text[at] != '-') return false;
  return hex_run(text, 0, 8) && hex_run(text, 9, 4) && hex_run(text, 14, 4) && hex_run(text, 19, 4) &&
         hex_run(text, 24, 12);
}

// Upper-case digits are refused because digests are later compared as plain text, and file_sha256
// writes its own in lower case.
bool is_lower_sha256(std::string_view text) {
  return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The parts of an absolute URL that the address rule looks at.
struct UrlParts {
  std::string scheme;
  bool has_credentials = false;
  std::string host;
  std::optional<unsigned> port;
  std::string path;
  bool has_query = false;
  bool has_fragment = false;
};

// A host with letters beyond ASCII in the form the URL rules give it: UTS #46 mapping to ASCII
// (non-transitional, with the bidi and joiner checks, hyphen and length rules not applied).
std::optional<std::string> host_to_ascii(const std::string& host) {
  UErrorCode status = U_ZERO_ERROR;
  UIDNA* idna =
      uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII, &status);
  if (U_FAILURE(status)) return std::nullopt;
  // The ASCII form can be longer than the UTF-8 input. If this room is still too small, ICU sets a
  // failure status and the host is refused, not cut short.
  std::string out(host.size() * 4 + 64, '\0');
  UIDNAInfo info = UIDNA_INFO_INITIALIZER;
  const int32_t length = uidna_nameToASCII_UTF8(idna, host.data(), static_cast<int32_t>(host.size()),
                                                out.data(), static_cast<int32_t>(out.size()), &info, &status);
  uidna_close(idna);
  constexpr uint32_t kIgnored = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | UIDNA_ERROR_LEADING_HYPHEN |
                                UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;
  // Two kinds of failure are tested: status tells whether the call itself worked, while faults in
  // the name are reported in info.errors.
  if (U_FAILURE(status) || (info.errors & ~kIgnored) != 0) return std::nullopt;
  out.resize(static_cast<std::size_t>(length));
  return out;
}

// A special URL's path with its "." and ".." segments (also written "%2e") resolved, as the URL
// rules do: "/v2/.." and "/." come out as "/".
std::string without_dot_segments(std::string_view path) {
  if (path.empty()) return {};
  std::vector<std::string> kept;
  // The path starts with '/', so the first segment begins at 1. For "/a/../b", "a" is kept, ".."
  // removes it, "b" is kept, and the result is "/b".
  std::size_t start = 1;
  for (;;) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    const std::string segment = ascii_lower(path.substr(start, end - start));
    const bool last = end == path.size();
    const bool twice = segment == ".." || segment == ".%2e" || segment == "%2e." || segment == "%2e%2e";
    if (twice || segment == "." || segment == "%2e") {
      if (twice && !kept.empty()) kept.pop_back();
      // A dot segment at the end leaves an empty segment, which keeps the closing slash: "/a/."
      // becomes "/a/".
      if (last) kept.emplace_back();
    } else {
      kept.push_back(std::string(path.substr(start, end - start)));
    }
    if (last) break;
    start = end + 1;
  }
  std::string out;
  for (const auto& segment : kept) out += "/" + segment;
  return out;
}

// Gives nothing for text that cannot be read as a URL; an address that parses but breaks the rule
// is left to check_cloud_backend_address, which reports it with another message.
std::optional<UrlParts> parse_url(std::string_view original) {
  while (!original.empty() && static_cast<unsigned char>(original.front()) <= 0x20) original.remove_prefix(1);
  while (!original.empty() && static_cast<unsigned char>(original.back()) <= 0x20) original.remove_suffix(1);
  // Tabs and line breaks anywhere are dropped before parsing.
  std::string cleaned(original);
  std::erase_if(cleaned, [](char c) { return c == '\t' || c == '\n' || c == '\r'; });
  std::string_view text = cleaned;
  const auto colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(text[0])))
    return std::nullopt;
  UrlParts url;
  for (char c : text.substr(0, colon))
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return std::nullopt;
  url.scheme = ascii_lower(text.substr(0, colon));
  std::string rest(text.substr(colon + 1));
  const bool special = url.scheme == "https" || url.scheme == "http";
  if (special) std::replace(rest.begin(), rest.end(), '\\', '/');
  if (!rest.starts_with("//")) {
    if (special) return std::nullopt;
    url.path = rest;  // an opaque address (mailto:, data:) is parsed, then refused by the rule
    return url;
  }
  rest.erase(0, 2);
  const auto authority_end = rest.find_first_of("/?#");
  std::string authority = rest.substr(0, authority_end);
  std::string tail = authority_end == std::string::npos ? std::string() : rest.substr(authority_end);
  if (const auto at = authority.rfind('@'); at != std::string::npos) {
    url.has_credentials = at > 0;
    authority.erase(0, at + 1);
  }
  const auto port_colon = authority.rfind(':');
  // A ']' after the last colon means that the colon lies inside a bracketed IPv6 address, as in
  // "[::1]", and starts no port; in "[::1]:443" it does.
  if (port_colon != std::string::npos && authority.find(']', port_colon) == std::string::npos) {
    const std::string port = authority.substr(port_colon + 1);
    authority.resize(port_colon);
    if (!port.empty()) {
      if (!std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
      // More than five digits are replaced by 70000, which the next check refuses, so stoul cannot
      // overflow on a long run.
      const unsigned long value = port.size() > 5 ? 70000 : std::stoul(port);
      if (value > 65535) return std::nullopt;
      url.port = static_cast<unsigned>(value);
    }
  }
  if (authority.empty() && special) return std::nullopt;
  // A special URL's host is percent-decoded before it is checked ("api%2Eexample.test").
  if (special) {
    std::string decoded;
    for (std::size_t i = 0; i < authority.size(); ++i) {
      // Decoding is a single pass: "%2541" becomes "%41", and the '%' left over is refused below.
      // A '%' without two hex digits is copied and meets the same refusal.
      if (authority[i] == '%' && hex_run(authority, i + 1, 2)) {
        decoded += static_cast<char>(std::stoi(authority.substr(i + 1, 2), nullptr, 16));
        i += 2;
      } else {
        decoded += authority[i];
      }
    }
    authority = std::move(decoded);
    if (authority.empty()) return std::nullopt;
    if (std::any_of(authority.begin(), authority.end(), [](char c) { return (c & 0x80) != 0; })) {
      auto ascii = host_to_ascii(authority);
      if (!ascii) return std::nullopt;
      authority = std::move(*ascii);
    }
  }
  // Runs after decoding and ICU mapping, so a delimiter written as "%2F" is caught too. The ban on
  // ':' also refuses bracketed IPv6 hosts of special URLs.
  for (char c : authority)
    if (static_cast<unsigned char>(c) <= 0x20 || c == '<' || c == '>' || c == '^' || c == '|' ||
        (special &&
         (c == '%' || c == ':' || c == '#' || c == '/' || c == '?' || c == '@' || c == '\\' || c == 0x7f)))
      return std::nullopt;
  url.host = ascii_lower(authority);
  const auto query = tail.find('?');
  const auto fragment = tail.find('#');
  url.has_fragment = fragment != std::string::npos;
  // A '?' after the '#' belongs to the fragment: "/#a?b" has a fragment and no query.
  url.has_query = query != std::string::npos && (fragment == std::string::npos || query < fragment);
  url.path = tail.substr(0, std::min(query, fragment));
  if (special) url.path = without_dot_segments(url.path);
  return url;
}

// '{' (0x7B) becomes "%7B", while '/' and '%' pass unchanged, so the segment must be checked
// beforehand. cloud_book_url passes only an accepted identifier, where braces are all that needs
// encoding.
std::string percent_encode_path(std::string_view segment) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : segment) {
    if (c <= 0x20 || c >= 0x7f || c == '"' || c == '#' || c == '<' || c == '>' || c == '?' || c == '`' ||
        c == '{' || c == '}') {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace

CloudOutcome<CloudOk> require_cloud_identifier(std::string_view text) {
  bool valid = false;
  if (text.starts_with("urn:uuid:"))
    valid = hyphenated_uuid(text.substr(9));
  else if (text.size() == 38 && text.front() == '{' && text.back() == '}')
    valid = hyphenated_uuid(text.substr(1, 36));
  else
    valid = (text.size() == 32 && hex_run(text, 0, 32)) || hyphenated_uuid(text);
  if (!valid) return cloud_error_from_text(std::string(kInvalidIdentifier));
  return CloudOk{};
}

CloudOutcome<std::string> check_cloud_backend_address(std::string_view address, const CloudHosts& hosts) {
  auto url = parse_url(address);
  if (!url) return cloud_error_from_text(std::string(kInvalidAddress));
  const unsigned port = url->port.value_or(url->scheme == "https" ? 443 : url->scheme == "http" ? 80 : 0);
  // Whole names are compared, so a longer name that merely ends in an approved one does not match.
  // The parsed host is in lower case, so the names in hosts must be too.
  const bool approved_host = url->host == hosts.backend || url->host == hosts.web || url->host == hosts.bare;
  if (url->scheme != "https" || port != 443 || !approved_host || url->has_credentials ||
      !(url->path.empty() || url->path == "/") || url->has_query || url->has_fragment)
    return cloud_error_from_text(std::string(kNotApproved));
  std::string host = url->host;
  if (host == hosts.bare) {
    if (hosts.web.empty()) return cloud_error_from_text("Invalid Sorvel server.");
    host = hosts.web;
  }
  // The address is put together anew from the approved name; the port can be left out because it
  // is 443 at this point.
  return "https://" + host + "/";
}

CloudOutcome<std::string> cloud_book_url(std::string_view address, std::string_view book_id, bool snapshot,
                                         const CloudHosts& hosts) {
  auto id = require_cloud_identifier(book_id);
  if (!id) return id.error();
  auto base = check_cloud_backend_address(address, hosts);
  if (!base) return base.error();
  return *base + "api/cloud/books/" + percent_encode_path(book_id) + "/" + (snapshot ? "snapshot/" : "");
}

std::string cloud_query(const std::vector<std::pair<std::string, std::string>>& pairs) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  auto encode = [](std::string_view text, std::string& out) {
    for (unsigned char c : text) {
      // A space becomes '+' and a literal '+' becomes "%2B", which keeps the two apart; '&' and
      // '=' inside a value become "%26" and "%3D" and cannot split a pair.
      if (std::isalnum(c) || c == '*' || c == '-' || c == '.' || c == '_') {
        out += static_cast<char>(c);
      } else if (c == ' ') {
        out += '+';
      } else {
        out += '%';
        out += kHex[c >> 4];
        out += kHex[c & 15];
      }
    }
  };
  std::string out;
  for (const auto& [key, value] : pairs) {
    out += out.empty() ? "?" : "&";
    encode(key, out);
    out += '=';
    encode(value, out);
  }
  return out;
}

std::string base64_encode(std::string_view bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  // Three bytes make four six-bit indexes: "Man" gives "TWFu". The casts to uint8_t stop a
  // negative char from spreading sign bits into n.
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t n =
        (std::uint8_t(bytes[i]) << 16) | (std::uint8_t(bytes[i + 1]) << 8) | std::uint8_t(bytes[i + 2]);
    out += kAlphabet[n >> 18], out += kAlphabet[(n >> 12) & 63], out += kAlphabet[(n >> 6) & 63],
        out += kAlphabet[n & 63];
  }
  // One byte left fills two characters and two '=' ("M" gives "TQ=="); two left fill three and one
  // '=' ("Ma" gives "TWE=").
  if (bytes.size() - i == 1) {
    const std::uint32_t n = std::uint8_t(bytes[i]) << 16;
    out += kAlphabet[n >> 18], out += kAlphabet[(n >> 12) & 63], out += "==";
  } else if (bytes.size() - i == 2) {
    const std::uint32_t n = (std::uint8_t(bytes[i]) << 16) | (std::uint8_t(bytes[i + 1]) << 8);
    out += kAlphabet[n >> 18], out += kAlphabet[(n >> 12) & 63], out += kAlphabet[(n >> 6) & 63], out += '=';
  }
  return out;
}

std::optional<CloudError> check_cloud_status(long status, std::string_view body) {
  if (status >= 200 && status <= 299) return std::nullopt;
  body = body.substr(0, kLargestJsonAnswer);
  auto parsed = json::read_record<CloudError>(std::string(body));
  const auto code = static_cast<std::uint16_t>(status);
  if (parsed.ok()) {
    CloudError error = std::move(*parsed);
    // The status of the HTTP answer replaces any that the body claims.
    error.status = code;
    return error;
  }
  return CloudError{"cloud_http_error",
                    "Sorvel Cloud returned status " + std::to_string(status) + ". Your local book is safe.",
                    code, std::nullopt};
}

CloudOutcome<CloudBookMetadata> read_cloud_book_metadata(std::string_view body) {
  // The transport keeps up to one byte more than the limit, so an answer one byte too long still
  // arrives here and is refused.
  if (body.size() > kLargestJsonAnswer)
    return cloud_error_from_text("Sorvel Cloud returned an invalid response.");
  auto parsed = json::read_record<CloudBookMetadata>(std::string(body));
  if (!parsed.ok()) return cloud_error_from_text(std::string(kInvalidMetadata));
  for (const auto* id : {&parsed->id, &parsed->project_id})
    if (auto checked = require_cloud_identifier(*id); !checked) return checked.error();
  if (parsed->revision < 1 || parsed->size_bytes > kLargestSnapshot || !is_lower_sha256(parsed->sha256))
    return cloud_error_from_text(std::string(kInvalidMetadata));
  return std::move(*parsed);
}

CloudOutcome<CloudOk> confirm_cloud_upload(const UploadFacts& sent, const CloudBookMetadata& answer) {
  // An upload on base 4 must come back as revision 5. At the largest value adding 1 would wrap to
  // 0, so the expected number stays there.
  const std::uint64_t expected = sent.base_revision == UINT64_MAX ? UINT64_MAX : sent.base_revision + 1;
  if (answer.id != sent.book_id || answer.project_id != sent.project_id || answer.sha256 != sent.sha256 ||
      answer.size_bytes != sent.size || answer.revision != expected)
    return cloud_error_from_text(
        "Sorvel Cloud did not confirm the exact uploaded snapshot. Retry sync to verify it.");
  return CloudOk{};
}

CloudOutcome<CloudOk> require_current_revision(std::string_view book_id, std::uint64_t revision,
                                               const CloudBookMetadata& current) {
  // A higher and a lower revision are both conflicts. The 409 is set here, without an error answer
  // from the service, and the current metadata goes along in the error's book field.
  if (current.id != book_id || current.revision != revision)
    return CloudError{"revision_conflict",
                      "This book changed on Sorvel Cloud. Refresh the shelf and try again.", 409, current};
  return CloudOk{};
}

std::optional<std::string> cloud_header_text(std::optional<std::string_view> raw) {
  if (!raw) return std::nullopt;
  for (unsigned char c : *raw)
    if (c != '\t' && (c < 0x20 || c > 0x7e)) return std::nullopt;
  return std::string(*raw);
}

CloudOutcome<CloudOk> check_snapshot_headers(const SnapshotHeaders& headers, std::uint64_t revision,
                                             const CloudBookMetadata& metadata) {
  // An empty optional is unequal to any string, so the first three headers are required, while a
  // missing length is accepted. The revision is compared as text: "07" does not match 7.
  // fetch_cloud_snapshot turns a malformed length into UINT64_MAX, which no checked size can
  // equal.
  const bool matches = headers.revision == std::to_string(revision) &&
                       headers.project_id == metadata.project_id && headers.sha256 == metadata.sha256 &&
                       (!headers.content_length || *headers.content_length == metadata.size_bytes);
  if (!matches)
    return cloud_error_from_text("Downloaded cloud snapshot metadata does not match the selected book.");
  return CloudOk{};
}

CloudOutcome<CloudOk> verify_downloaded_snapshot(std::uint64_t copied, std::string_view file_sha256,
                                                 const CloudBookMetadata& metadata) {
  // The transport stores at most one byte beyond kLargestSnapshot, so an oversized download has a
  // count that no checked metadata can match.
  if (copied != metadata.size_bytes || file_sha256 != metadata.sha256)
    return cloud_error_from_text("Cloud snapshot integrity verification failed. Nothing was restored.");
  return CloudOk{};
}

}  // namespace sorvel::cloud_sync
