/*
 * Looks for quoted or hexadecimal string values behind name keys in raw PDF bytes, without
 * building an object tree. Control runs from the file read to parse_pdf_metadata, which asks
 * find_pdf_string_value for one key at a time. That search cuts out the raw string, has it decoded
 * to UTF-8 and then cleaned, and keeps it only if text remains. The DOI has a fallback of its own,
 * a pattern search over the start of the bytes. The functions share no state, so absent facts
 * simply stay empty.
 */
#include "src/import/pdf/pdf_metadata.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>

#include "json/utf8/digit_values.hpp"
#include "json/utf8/lenient_utf8.hpp"
#include "src/persistence/files/reads/file_reads.hpp"

namespace sorvel::importers {
namespace {

constexpr std::size_t kDoiScanBytes = 600'000;
constexpr std::size_t kMaxCleanedCharacters = 600;

bool is_name_character(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}
bool is_value_space(unsigned char c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0;
}
// Appends nothing when ICU rejects the code point, such as a surrogate, so the output stays valid
// UTF-8. Four bytes hold the longest encoding.
void append_utf8(std::string& out, UChar32 c) {
  char buffer[4];
  int32_t length = 0;
  UBool error = false;
  U8_APPEND(reinterpret_cast<uint8_t*>(buffer), length, 4, c, error);
  if (!error) out.append(buffer, static_cast<std::size_t>(length));
}

// Takes the bytes after the byte-order mark, high byte first. The pair D8 3D DE 00 becomes the one
// character U+1F600, a surrogate without its partner becomes U+FFFD, and an odd last byte is
// ignored.
std::string utf16be_text(std::string_view bytes) {
  std::string out;
  const std::size_t units = bytes.size() / 2;
  const auto unit = [&](std::size_t i) {
    return static_cast<char16_t>((static_cast<unsigned char>(bytes[2 * i]) << 8) |
                                 static_cast<unsigned char>(bytes[2 * i + 1]));
  };
  for (std::size_t i = 0; i < units; ++i) {
    const char16_t u = unit(i);
    if (U16_IS_LEAD(u) && i + 1 < units && U16_IS_TRAIL(unit(i + 1))) {
      append_utf8(out, U16_GET_SUPPLEMENTARY(u, unit(i + 1)));
      ++i;
    } else if (U16_IS_SURROGATE(u)) {
      append_utf8(out, 0xFFFD);
    } else {
      append_utf8(out, u);
    }
  }
  return out;
}

}  // namespace

std::string decode_pdf_string(std::string_view raw, PdfStringForm form) {
  std::string bytes;
  if (form == PdfStringForm::Literal) {
    for (std::size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] != '\\') {
        bytes += raw[i];
        continue;
      }
      if (++i == raw.size()) break;  // a final backslash is dropped
      const char escaped = raw[i];
      bytes += escaped == 'n' ? '\n' : escaped == 'r' ? '\r' : escaped == 't' ? '\t' : escaped;
    }
  } else {
    bytes = raw;
  }
  // The mark is tested only after the escapes are resolved, because a byte of a UTF-16 unit that
  // equals a parenthesis or backslash is itself escaped in a literal string.
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFE &&
      static_cast<unsigned char>(bytes[1]) == 0xFF)
    return utf16be_text(std::string_view(bytes).substr(2));
  return json::replace_invalid_utf8(bytes);
}

std::optional<std::string> clean_metadata_text(std::string_view text) {
  std::string out;
  std::size_t characters = 0;
  bool pending_space = false;
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  for (int32_t at = 0; at < length && characters < kMaxCleanedCharacters;) {
    const int32_t start = at;
    UChar32 c;
    U8_NEXT(bytes, at, length, c);
    const bool invalid = c < 0;
    if (invalid) c = 0xFFFD;
    const bool space = c <= 0x1F || (c >= 0x7F && c <= 0x9F) || u_isUWhiteSpace(c);
    if (space) {
      // A space is only remembered here and written before the next visible character, so leading
      // and trailing runs leave nothing: "  A \t B " gives "A B".
      pending_space = characters > 0;
      continue;
    }
    if (pending_space) {
      out += ' ';
      ++characters;
      pending_space = false;
      // The joining space counts too. After 599 characters it is the 600th, the loop ends before
      // the next character, and the trim below takes the space off again.
      if (characters >= kMaxCleanedCharacters) break;
    }
    if (invalid)
      append_utf8(out, 0xFFFD);
    else
      out.append(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(at - start)));
    ++characters;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  if (out.empty()) return std::nullopt;
  return out;
}

std::optional<std::string> find_pdf_string_value(std::string_view bytes, std::string_view key) {
  const std::string pattern = "/" + std::string(key);
  std::optional<std::string> found;
  for (std::size_t at = bytes.find(pattern); at != std::string_view::npos; at = bytes.find(pattern, at + 1)) {
    std::size_t p = at + pattern.size();
    // The key must end here, so "/Title" does not match inside "/TitleFont".
    if (p >= bytes.size() - 1 || is_name_character(static_cast<unsigned char>(bytes[p]))) continue;
    while (p < bytes.size() && is_value_space(static_cast<unsigned char>(bytes[p]))) ++p;
    if (p >= bytes.size()) continue;
    std::string raw;
    PdfStringForm form = PdfStringForm::Literal;
    if (bytes[p] == '<') {
      // "<<" opens a dictionary, not a hexadecimal string.
      if (p + 1 < bytes.size() && bytes[p + 1] == '<') continue;
      const std::size_t close = bytes.find('>', p + 1);
      if (close == std::string_view::npos) continue;
      int high = -1;
      for (std::size_t i = p + 1; i < close; ++i) {
        const int digit = json::hex_digit(bytes[i]);
        if (digit < 0) continue;
        if (high < 0) {
          high = digit;
        } else {
          raw += static_cast<char>(high * 16 + digit);
          high = -1;
        }
      }
      // An odd last digit is the high half of a byte whose low half is zero: "<414>" gives the
      // bytes 41 and 40, "A@".
      if (high >= 0) raw += static_cast<char>(high * 16);
      form = PdfStringForm::Hexadecimal;
    } else if (bytes[p] == '(') {
      // Balanced parentheses belong to the string, so "(A (B) C)" yields "A (B) C". An escaped one
      // is stepped over without changing the depth, and its backslash stays in the raw text for
      // decode_pdf_string to resolve.
      int depth = 1;
      std::size_t i = p + 1;
      for (; i < bytes.size(); ++i) {
        if (bytes[i] == '\\')
          ++i;
        else if (bytes[i] == '(')
          ++depth;
        else if (bytes[i] == ')' && --depth == 0)
          break;
      }
      if (i >= bytes.size()) continue;
      raw = std::string(bytes.substr(p + 1, i - p - 1));
    } else {
      continue;
    }
    // A later match replaces the value only if it cleans to some text, so an empty "/Title ()"
    // does not erase an earlier title.
    if (auto value = clean_metadata_text(decode_pdf_string(raw, form))) found = std::move(value);
  }
  return found;
}

std::optional<std::string> scan_pdf_doi(std::string_view bytes) {
  const std::string text = json::replace_invalid_utf8(bytes.substr(0, std::min(bytes.size(), kDoiScanBytes)));
  for (std::size_t at = text.find("10."); at != std::string::npos; at = text.find("10.", at + 1)) {
    const std::size_t slash = text.find('/', at + 3);
    // Without a slash after this match, no later match can have one either.
    if (slash == std::string::npos) break;
    const std::string_view registrant = std::string_view(text).substr(at + 3, slash - at - 3);
    // At least four digits, and nothing else, must stand before the slash. This drops ordinary
    // numbers such as "10.5 cm", whose next slash may be far away.
    if (registrant.size() < 4 ||
        !std::all_of(registrant.begin(), registrant.end(), [](char c) { return c >= '0' && c <= '9'; }))
      continue;
    // The suffix ends at white space (any Unicode white space), a parenthesis or an angle bracket.
    const auto* units = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    int32_t end = static_cast<int32_t>(slash + 1);
    while (end < length) {
      int32_t next = end;
      UChar32 c;
      U8_NEXT(units, next, length, c);
      if (c == '(' || c == ')' || c == '<' || c == '>' || (c >= 0 && u_isUWhiteSpace(c))) break;
      end = next;
    }
    std::string_view suffix =
        std::string_view(text).substr(slash + 1, static_cast<std::size_t>(end) - slash - 1);
    // Punctuation of the surrounding sentence is taken off: "10.1234/abc.5)." stops at the
    // parenthesis and gives "10.1234/abc.5", while "10.1234/abc.," loses both end marks.
    while (!suffix.empty() &&
           (suffix.back() == '.' || suffix.back() == ',' || suffix.back() == ';' || suffix.back() == ':'))
      suffix.remove_suffix(1);
    if (suffix.empty()) continue;
    return text.substr(at, slash - at) + "/" + std::string(suffix);
  }
  return std::nullopt;
}

model::PdfSourceMetadata parse_pdf_metadata(std::string_view bytes) {
  model::PdfSourceMetadata metadata;
  metadata.title = find_pdf_string_value(bytes, "Title");
  metadata.author = find_pdf_string_value(bytes, "Author");
  metadata.subject = find_pdf_string_value(bytes, "Subject");
  metadata.creation_date = find_pdf_string_value(bytes, "CreationDate");
  metadata.doi = find_pdf_string_value(bytes, "doi");
  // Keys are matched by exact case, hence two spellings. The pattern scan comes last because it
  // may also hit a DOI that is merely mentioned in the text.
  if (!metadata.doi) metadata.doi = find_pdf_string_value(bytes, "DOI");
  if (!metadata.doi) metadata.doi = scan_pdf_doi(bytes);
  return metadata;
}

Result<model::PdfSourceMetadata> read_pdf_metadata(const std::filesystem::path& path) {
  // Only the scanned prefix is read, however large the file is.
  auto bytes = persistence::read_file_start(path, kPdfMetadataPrefix);
  if (!bytes) return make_error("That file could not be read.");
  return parse_pdf_metadata(*bytes);
}

}  // namespace sorvel::importers
