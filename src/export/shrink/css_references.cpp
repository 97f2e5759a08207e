/*
 * Rewrites the references inside a style sheet so that they follow renamed package resources, and
 * notes in the shared context which resources were met. One pass over the sheet copies other text
 * through unchanged and replaces only url(...) and the quoted targets of @import. Each target is
 * unescaped, resolved against the base path, looked up among the renames and written back as a
 * quoted string. Constructs the scanner does not follow, such as escaped identifiers or
 * image-set(), end in an error instead of a partly rewritten sheet.
 */
#include "src/export/shrink/css_references.hpp"

#include <unicode/utf8.h>

#include <algorithm>
#include <vector>

#include "json/utf8/ascii_case.hpp"
#include "src/export/checks/preflight_stages.hpp"
#include "src/export/shrink/package_url.hpp"

namespace sorvel::exporting::shrink {
namespace {

bool is_css_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_identifier_char(char c) { return is_letter(c) || (c >= '0' && c <= '9') || c == '-' || c == '_'; }

// A stray continuation byte or an impossible lead byte counts as one byte, so a scan over
// malformed text still moves forward.
std::size_t utf8_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 1;
}

// Empty segments are kept: "a/b/" gives "a", "b" and "". The result always has at least one
// segment, which the size() - 1 in the caller relies on.
std::vector<std::string> segments_of(std::string_view path) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (true) {
    const auto slash = path.find('/', start);
    out.emplace_back(path.substr(start, slash == std::string_view::npos ? path.npos : slash - start));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return out;
}

// The reference from `base` to `target`, both URLs of the package.
Result<std::string> relative_reference(const PackageUrl& base, const PackageUrl& target) {
  if (base.scheme != target.scheme || base.host != target.host) return make_error("Cannot rewrite a resource URI");
  // Both paths must begin with a slash, which is dropped here so that no empty first segment
  // appears.
  const auto from = segments_of(std::string_view(base.path).substr(1));
  const auto to = segments_of(std::string_view(target.path).substr(1));
  // The last segment is the file name and takes no part in the comparison of folders.
  const std::size_t from_folders = from.size() - 1;
  const std::size_t to_folders = to.size() - 1;
  std::size_t shared = 0;
  while (shared < from_folders && shared < to_folders && from[shared] == to[shared]) ++shared;
  std::string out;
  // One step up for each base folder that is not shared: from "/book/css/main.css" to
  // "/book/img/a.png" one folder is shared, so the result is "../img/a.png".
  for (std::size_t i = shared; i < from_folders; ++i) out += "../";
  for (std::size_t i = shared; i < to.size(); ++i) {
    out += to[i];
    if (i + 1 < to.size()) out += '/';
  }
  // "a:b.png" alone would read as a scheme.
  if (const auto colon = out.find(':'); colon != std::string::npos && colon < out.find('/')) out.insert(0, "./");
  if (target.query) out += "?" + *target.query;
  if (target.fragment) out += "#" + *target.fragment;
  return out;
}

}  // namespace

Result<std::string> rewrite_reference(RewriteContext& context, std::string_view base_path,
                                      std::string_view reference, bool marks_use) {
  auto resolved = resolve_package_reference(base_path, reference);
  if (!resolved) return std::move(resolved).take_error();
  // A resolution without a value leaves the reference as written and records nothing.
  if (!*resolved) return std::string(reference);
  const auto& path = (*resolved)->path;
  const auto renamed = context.renames.find(path);
  const std::string target = renamed == context.renames.end() ? path : renamed->second;
  // Resources are recorded under their new names, so lookups in these sets must use the name after
  // renaming.
  context.referenced_resources.insert(target);
  if (marks_use) context.used_resources.insert(target);
  // An unrenamed target returns the caller's own text, so its spelling is not normalised.
  if (target == path) return std::string(reference);
  auto new_url = package_url(target);
  if (!new_url) return std::move(new_url).take_error();
  // The new URL is built from a path alone; the query and fragment come from the old reference, so
  // "a.svg#icon" keeps its "#icon".
  new_url->query = (*resolved)->url.query;
  new_url->fragment = (*resolved)->url.fragment;
  auto base_url = package_url(base_path);
  if (!base_url) return std::move(base_url).take_error();
  return relative_reference(*base_url, *new_url);
}

// Expects the index of a backslash and returns the index just past its escape. In "\41 B" the
// digits and one blank belong to the escape, so the result is 4, the index of "B".
Result<std::size_t> css_escape_end(std::string_view css, std::size_t backslash) {
  if (backslash + 1 >= css.size()) return make_error("Incomplete CSS escape");
  std::size_t i = backslash + 1;
  if (is_hex(css[i])) {
    // An escape has at most six hex digits; a seventh is ordinary text.
    const std::size_t limit = i + 6;
    while (i < css.size() && i < limit && is_hex(css[i])) ++i;
    if (i < css.size() && is_css_space(css[i])) ++i;
    return i;
  }
  // Any other escape covers one whole UTF-8 character; the minimum keeps a character cut off by
  // the end of the text within bounds.
  return std::min(css.size(), i + utf8_length(static_cast<unsigned char>(css[i])));
}

// Returns the index after the closing quote, so the content between the quotes has a length of end
// - quote - 2.
Result<std::size_t> skip_css_string(std::string_view css, std::size_t quote) {
  const char closing = css[quote];
  std::size_t i = quote + 1;
  while (i < css.size()) {
    const char c = css[i];
    if (c == closing) return i + 1;
    if (c == '\n' || c == '\r') break;
    // Jumping over the whole escape keeps an escaped quote from closing the string and an escaped
    // line break from ending it.
    if (c == '\\') {
      auto end = css_escape_end(css, i);
      if (!end) return std::move(end).take_error();
      i = *end;
      continue;
    }
    ++i;
  }
  return make_error("Unterminated CSS string");
}

Result<std::string> unescape_css(std::string_view value) {
  std::string out;
  std::size_t i = 0;
  while (i < value.size()) {
    if (value[i] != '\\') {
      out += value[i++];
      continue;
    }
    auto end = css_escape_end(value, i);
    if (!end) return std::move(end).take_error();
    auto escaped = value.substr(i + 1, *end - i - 1);
    i = *end;
    if (is_hex(escaped.front())) {
      // The blank that may end a hex escape is a terminator and adds no character.
      if (is_css_space(escaped.back())) escaped.remove_suffix(1);
      char32_t code = 0;
      for (const char c : escaped) {
        if (!is_hex(c)) return make_error("Invalid CSS escape");
        // Setting bit 0x20 lower-cases a letter, so "E" and "e" both give 14. For "\e9" the code
        // is 14 * 16 + 9 = 233, which is U+00E9.
        code = code * 16 + static_cast<char32_t>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
      }
      // Six digits reach up to FFFFFF, beyond Unicode, and the append macro below does no
      // checking, so bad values must be stopped here.
      if (code == 0 || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
        return make_error("Invalid CSS code point");
      char encoded[4];
      std::size_t length = 0;
      U8_APPEND_UNSAFE(encoded, length, static_cast<UChar32>(code));
      out.append(encoded, length);
    } else if (escaped == "\n" || escaped == "\r") {
      // An escaped line break continues the string on the next line and adds nothing to its value.
      continue;
    } else {
      out += escaped;
    }
  }
  return out;
}

// Meant for text placed between double quotes, so a single quote stays as it is.
std::string escape_css_string(std::string_view value) {
  std::string out;
  for (const char c : value) {
    if (c == '\\') out += "\\\\";
    else if (c == '"') out += "\\\"";
    else out += c;
  }
  return out;
}

Result<std::string> rewrite_css_references(RewriteContext& context, std::string_view base_path, std::string_view css) {
  std::string out;
  // Everything before this index is already in the output, rewritten or not; the scan position p
  // runs ahead of it. Skipped comments and strings thus reach the output with the next copy.
  std::size_t copied = 0;
  std::size_t p = 0;
  while (p < css.size()) {
    if (css.substr(p, 2) == "/*") {
      const auto close = css.find("*/", p + 2);
      if (close == std::string_view::npos) return make_error("Unterminated CSS comment");
      p = close + 2;
      continue;
    }
    const char c = css[p];
    // A string met here belongs to neither url() nor @import, so text in it that looks like a
    // url() is left alone.
    if (c == '"' || c == '\'') {
      auto end = skip_css_string(css, p);
      if (!end) return std::move(end).take_error();
      p = *end;
      continue;
    }
    // An escape could spell a keyword another way, as "\75rl" does for "url", and the comparisons
    // below would miss it.
    if (c == '\\') return make_error("Escaped CSS identifiers are not supported by safe shrink");
    if (!(is_letter(c) || c == '-' || c == '@')) {
      ++p;
      continue;
    }
    const std::size_t start = p;
    std::size_t end = p + 1;
    while (end < css.size() && is_identifier_char(css[end])) ++end;
    // CSS keywords ignore ASCII case, so "URL(" and "@IMPORT" must match as well.
    const auto identifier = json::ascii_lower(css.substr(start, end - start));
    std::size_t q = end;
    while (q < css.size() && is_css_space(css[q])) ++q;
    const char next = q < css.size() ? css[q] : '\0';
    // image-set("a.png") can name a file by a plain string, which the scan would pass over as
    // text. These functions are refused even if they hold nothing but url().
    if (next == '(' &&
        (identifier == "image" || identifier == "paint" || identifier == "image-set" || identifier == "-webkit-image-set"))
      return make_error("Unsupported CSS image function; original EPUB retained");
    if (identifier == "url" && next == '(') {
      std::size_t i = q + 1;
      while (i < css.size() && is_css_space(css[i])) ++i;
      std::string value;
      std::size_t close = 0;
      if (i < css.size() && (css[i] == '"' || css[i] == '\'')) {
        auto string_end = skip_css_string(css, i);
        if (!string_end) return std::move(string_end).take_error();
        // In url("a.png") the quote is at 4 and the string ends at 11, so 11 - 4 - 2 = 5
        // characters are taken.
        auto unescaped = unescape_css(css.substr(i + 1, *string_end - i - 2));
        if (!unescaped) return std::move(unescaped).take_error();
        value = std::move(*unescaped);
        close = *string_end;
        while (close < css.size() && is_css_space(css[close])) ++close;
        if (close >= css.size() || css[close] != ')') return make_error("Unterminated CSS URL");
      } else {
        std::size_t j = i;
        while (true) {
          if (j >= css.size()) return make_error("Unterminated CSS URL");
          const char u = css[j];
          if (u == ')') break;
          if (u == '"' || u == '\'' || u == '(') return make_error("Unsupported CSS URL");
          // An escaped parenthesis belongs to the address and must not close it.
          if (u == '\\') {
            auto escape_end = css_escape_end(css, j);
            if (!escape_end) return std::move(escape_end).take_error();
            j = *escape_end;
            continue;
          }
          ++j;
        }
        auto raw = css.substr(i, j - i);
        while (!raw.empty() && is_css_space(raw.front())) raw.remove_prefix(1);
        while (!raw.empty() && is_css_space(raw.back())) raw.remove_suffix(1);
        auto unescaped = unescape_css(raw);
        if (!unescaped) return std::move(unescaped).take_error();
        value = std::move(*unescaped);
        close = j;
      }
      auto rewritten = rewrite_reference(context, base_path, value, true);
      if (!rewritten) return std::move(rewritten).take_error();
      // The text up to the keyword is copied and the whole url(...) is written anew in double
      // quotes, renamed or not: url( a.png ) becomes url("a.png").
      out.append(css.substr(copied, start - copied));
      out += "url(\"" + escape_css_string(*rewritten) + "\")";
      copied = p = close + 1;
      continue;
    }
    // The form @import url(...) does not enter here: the scan steps past the keyword and meets the
    // url() on a later turn.
    if (identifier == "@import" && (next == '"' || next == '\'')) {
      auto string_end = skip_css_string(css, q);
      if (!string_end) return std::move(string_end).take_error();
      auto value = unescape_css(css.substr(q + 1, *string_end - q - 2));
      if (!value) return std::move(value).take_error();
      auto rewritten = rewrite_reference(context, base_path, *value, true);
      if (!rewritten) return std::move(rewritten).take_error();
      // Copying up to the quote keeps the keyword and its spacing; whatever follows the string,
      // such as a media list, is copied later.
      out.append(css.substr(copied, q - copied));
      out += "\"" + escape_css_string(*rewritten) + "\"";
      copied = p = *string_end;
      continue;
    }
    // Stepping over the whole identifier keeps the end of a longer name such as "my-url" from
    // being taken for "url".
    p = end;
  }
  // Without any reference nothing was copied before, so this returns the sheet unchanged.
  out.append(css.substr(copied));
  return out;
}

}  // namespace sorvel::exporting::shrink
