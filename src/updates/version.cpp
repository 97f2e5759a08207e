/*
 * Parses and orders semantic versions, and checks that a signature was made for the version an
 * endpoint announced. A text is taken apart from the back: the build, then the pre-release, then
 * the three numbers. Text that breaks a rule gives no version at all instead of a partial one. The
 * signature check decides equality through the same parsing and ordering.
 */
#include "src/updates/version.hpp"

#include <charconv>

namespace sorvel::updates {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_ident_char(char c) {
  return is_digit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-';
}
// True for an empty text as well, so the parsing functions rule that out separately.
bool all_digits(std::string_view s) {
  for (char c : s)
    if (!is_digit(c)) return false;
  return true;
}

std::optional<std::uint64_t> read_number(std::string_view s) {
  // "0" passes, "01" does not, and a number above 64 bits fails rather than wraps.
  if (s.empty() || !all_digits(s) || (s.size() > 1 && s[0] == '0')) return std::nullopt;
  std::uint64_t v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  return v;
}

// Splits dot-separated identifiers; every identifier non-empty and of [0-9A-Za-z-].
std::optional<std::vector<std::string>> read_identifiers(std::string_view s, bool numeric_no_leading_zero) {
  std::vector<std::string> out;
  while (true) {
    const size_t dot = s.find('.');
    std::string_view part = s.substr(0, dot);
    // Catches empty input, "a..b" and a trailing dot: after "a." the next round sees an empty
    // part.
    if (part.empty()) return std::nullopt;
    for (char c : part)
      if (!is_ident_char(c)) return std::nullopt;
    if (numeric_no_leading_zero && all_digits(part) && part.size() > 1 && part[0] == '0') return std::nullopt;
    out.emplace_back(part);
    if (dot == std::string_view::npos) break;
    s.remove_prefix(dot + 1);
  }
  return out;
}

int compare_identifier(const std::string& a, const std::string& b) {
  const bool an = all_digits(a), bn = all_digits(b);
  if (an && bn) {
    // Parsed numeric identifiers have no leading zeros, so the longer one is larger: "9" ranks
    // below "10". Comparing them as text avoids overflow at any length.
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
  }
  if (an != bn) return an ? -1 : 1;  // numeric identifiers rank below alphanumeric ones
  const int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace

std::optional<SemanticVersion> parse_semantic_version(std::string_view text) {
  SemanticVersion v;
  // The build must come off first, since it may contain hyphens: in "1.2.3+a-b" the hyphen does
  // not start a pre-release.
  const size_t plus = text.find('+');
  if (plus != std::string_view::npos) {
    const std::string_view build = text.substr(plus + 1);
    if (!read_identifiers(build, false)) return std::nullopt;
    v.build = std::string(build);
    text = text.substr(0, plus);
  }
  const size_t dash = text.find('-');
  if (dash != std::string_view::npos) {
    auto pre = read_identifiers(text.substr(dash + 1), true);
    if (!pre) return std::nullopt;
    v.pre = std::move(*pre);
    text = text.substr(0, dash);
  }
  std::uint64_t* fields[3] = {&v.major, &v.minor, &v.patch};
  for (int i = 0; i < 3; ++i) {
    const size_t dot = text.find('.');
    if ((i < 2) == (dot == std::string_view::npos)) return std::nullopt;
    const auto n = read_number(text.substr(0, dot));
    if (!n) return std::nullopt;
    *fields[i] = *n;
    text = i < 2 ? text.substr(dot + 1) : std::string_view{};
  }
  return v;
}

int compare_versions(const SemanticVersion& a, const SemanticVersion& b) {
  if (a.major != b.major) return a.major < b.major ? -1 : 1;
  if (a.minor != b.minor) return a.minor < b.minor ? -1 : 1;
  if (a.patch != b.patch) return a.patch < b.patch ? -1 : 1;
  if (a.pre.empty() != b.pre.empty()) return a.pre.empty() ? 1 : -1;  // a release outranks its pre-releases
  for (size_t i = 0; i < a.pre.size() && i < b.pre.size(); ++i)
    if (const int c = compare_identifier(a.pre[i], b.pre[i]); c != 0) return c;
  // With the shared identifiers equal, the shorter list ranks lower: 1.0.0-rc comes before
  // 1.0.0-rc.1.
  if (a.pre.size() != b.pre.size()) return a.pre.size() < b.pre.size() ? -1 : 1;
  // Build metadata counts as well, compared as plain text, so 1.0.0+a and 1.0.0+b are not the same
  // version.
  const int c = a.build.compare(b.build);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

bool same_version(std::string_view a, std::string_view b) {
  const auto va = parse_semantic_version(a);
  const auto vb = parse_semantic_version(b);
  if (va && vb) return compare_versions(*va, *vb) == 0;
  // If either text does not parse, only an exact match counts: "v1.2.3" does not equal "1.2.3".
  return a == b;
}

Result<void> check_signed_version(std::string_view trusted_comment, std::string_view announced,
                                  bool require_signed_version) {
  constexpr std::string_view kPrefix = "version:";
  std::string_view rest = trusted_comment;
  while (true) {
    const size_t tab = rest.find('\t');
    const std::string_view part = rest.substr(0, tab);
    // The first version field decides. A mismatch is refused even when a signed version is not
    // required; that setting matters only when no such field is found.
    if (part.substr(0, kPrefix.size()) == kPrefix) {
      const std::string_view signed_for = part.substr(kPrefix.size());
      if (same_version(signed_for, announced)) return {};
      return make_error("The update was signed for version " + std::string(signed_for) +
                        " but the update endpoint announced version " + std::string(announced) +
                        ". The endpoint response may have been tampered with to force installing a different "
                        "release.");
    }
    if (tab == std::string_view::npos) break;
    rest.remove_prefix(tab + 1);
  }
  if (!require_signed_version) return {};
  return make_error(
      "The update signature does not specify the version it was signed for, which `requireSignedVersion` "
      "requires. "
      "Re-sign and re-publish this release, or disable `requireSignedVersion`.");
}

}  // namespace sorvel::updates
