/*
 * Turns raw text into forms that fit XHTML, link paths and ids, working byte by byte. UTF-8
 * characters outside ASCII pass through the escaping unchanged, while the path and id forms write
 * each of their bytes as two hexadecimal digits.
 */
#include "src/export/epub/xhtml_text.hpp"

namespace sorvel::exporting {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

bool is_alnum(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

}  // namespace

// Expects raw text: an entity already in it is escaped again, so "&amp;" becomes "&amp;amp;".
std::string escape_xhtml(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  // The text between the characters to escape goes over in one piece.
  std::size_t from = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::string_view entity;
    switch (text[i]) {
      case '&': entity = "&amp;"; break;
      case '<': entity = "&lt;"; break;
      case '>': entity = "&gt;"; break;
      case '"': entity = "&quot;"; break;
      case '\'': entity = "&#39;"; break;
      default: continue;
    }
    out.append(text, from, i - from).append(entity);
    from = i + 1;
  }
  out.append(text, from);
  return out;
}

std::string escape_xhtml_lines(std::string_view text) {
  std::string out = escape_xhtml(text);
  // The breaks go in after the escaping, which would otherwise turn their brackets into entities.
  // The search resumes 5 characters on, just past the inserted tag.
  for (std::size_t at = out.find('\n'); at != std::string::npos; at = out.find('\n', at + 5))
    out.replace(at, 1, "<br/>");
  return out;
}

std::string percent_encode_path(std::string_view path) {
  std::string out;
  for (char ch : path) {
    // As an unsigned value, a byte above 127 still gives table indexes from 0 to 15. The slash is
    // kept, so folders stay apart: "a b/c" becomes "a%20b/c".
    const auto c = static_cast<unsigned char>(ch);
    if (is_alnum(c) || c == '-' || c == '.' || c == '/' || c == '_' || c == '~') {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

bool is_outside_link(std::string_view href) {
  return href.starts_with("https://") || href.starts_with("http://") || href.starts_with("mailto:");
}

std::string id_token(std::string_view text) {
  std::string out;
  for (char ch : text) {
    // Works like the path encoding, but with an underscore as the mark and the slash encoded too:
    // "a b" becomes "a_20b".
    const auto c = static_cast<unsigned char>(ch);
    if (is_alnum(c) || c == '-' || c == '_' || c == '.') {
      out += ch;
    } else {
      out += '_';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

}  // namespace sorvel::exporting
