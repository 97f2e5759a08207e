/*
 * Scans binder text byte by byte and repairs it before the XML reader sees it, without building a
 * tree. The three public functions share no state, and each returns none when it has nothing to
 * change, so the caller goes on with the text it had. parse_scrivener_binder chains them: encoding
 * first, then the document type, then attributes. The scanning helpers return the position just
 * behind a construct; npos marks one that is not closed, except in past_markup, which then gives
 * the input's end.
 */
#include "src/import/scrivener/binder_attributes.hpp"

#include <algorithm>
#include <vector>

#include "json/text.hpp"
#include "json/utf8/lenient_utf8.hpp"

namespace sorvel::importers {
namespace {

constexpr std::size_t npos = std::string_view::npos;

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex_digit(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool is_name_start(char c) {
  // Bytes from 0x80 up pass, so names with non-ASCII letters are kept without decoding them. The
  // cast matters where char is signed: such a byte would compare as negative.
  return is_letter(c) || c == '_' || c == ':' || static_cast<unsigned char>(c) >= 0x80;
}
bool is_name_byte(char c) { return is_name_start(c) || is_digit(c) || c == '.' || c == '-'; }

bool is_name(std::string_view name) {
  return !name.empty() && is_name_start(name[0]) && std::all_of(name.begin() + 1, name.end(), is_name_byte);
}

// Every "&" opens a reference that a ";" closes: a name, "#" and decimal digits, or "#x" and
// hexadecimal digits. Whether a named one is declared is the XML reader's question.
bool references_are_whole(std::string_view value) {
  for (std::size_t at = value.find('&'); at != npos; at = value.find('&', at + 1)) {
    const std::size_t end = value.find(';', at);
    if (end == npos) return false;
    const std::string_view reference = value.substr(at + 1, end - at - 1);
    // Tested before the plain "#", whose branch would refuse "#x41" because x is no decimal digit.
    if (reference.starts_with("#x")) {
      const auto digits = reference.substr(2);
      if (digits.empty() || !std::all_of(digits.begin(), digits.end(), is_hex_digit)) return false;
    } else if (reference.starts_with('#')) {
      const auto digits = reference.substr(1);
      if (digits.empty() || !std::all_of(digits.begin(), digits.end(), is_digit)) return false;
    } else if (!is_name(reference)) {
      return false;
    }
  }
  return true;
}

bool ends_tag_at(std::string_view xml, std::size_t at) {
  return xml[at] == '>' || (xml[at] == '/' && at + 1 < xml.size() && xml[at + 1] == '>');
}

// Past a stretch that is no attribute: up to the next blank or the tag's end, a quoted part
// taken whole. npos when the input ends first.
std::size_t past_malformed(std::string_view xml, std::size_t at) {
  do {
    if (xml[at] == '"' || xml[at] == '\'') {
      at = xml.find(xml[at], at + 1);
      if (at == npos) return npos;
    }
    ++at;
  } while (at < xml.size() && !is_space(xml[at]) && xml[at] != '<' && !ends_tag_at(xml, at));
  return at < xml.size() ? at : npos;
}

// The views point into the text given to read_start_tag and last only as long as it does. When
// changed is set, the tag has to be written anew from name and kept.
struct StartTag {
  std::string_view name;
  std::vector<std::string_view> kept;  // each attribute as written, name to closing quote
  std::size_t end = 0;                 // just past the tag
  bool self_closing = false;
  bool changed = false;
};

// The start tag whose name begins at `at`; none when it cannot be followed to its end.
std::optional<StartTag> read_start_tag(std::string_view xml, std::size_t at) {
  const std::size_t n = xml.size();
  StartTag tag;
  std::size_t i = at;
  while (i < n && !is_space(xml[i]) && xml[i] != '/' && xml[i] != '>' && xml[i] != '<') ++i;
  if (i == at || i >= n || xml[i] == '<') return std::nullopt;
  tag.name = xml.substr(at, i - at);
  std::vector<std::string_view> names;
  // Marks the first round, where a missing blank is no cause for a rewrite. Later on, a="1"b="2"
  // sets changed, and both attributes are kept and written out with a blank between.
  bool after_name = true;
  for (;;) {
    const std::size_t before = i;
    while (i < n && is_space(xml[i])) ++i;
    if (i >= n || xml[i] == '<') return std::nullopt;
    if (ends_tag_at(xml, i)) {
      tag.self_closing = xml[i] == '/';
      tag.end = i + (tag.self_closing ? 2 : 1);
      return tag;
    }
    if (i == before && !after_name) tag.changed = true;  // attributes written without a blank between
    after_name = false;
    const std::size_t start = i;
    while (i < n && !is_space(xml[i]) && std::string_view("=/><\"'").find(xml[i]) == npos) ++i;
    const std::string_view name = xml.substr(start, i - start);
    if (name.empty()) {
      tag.changed = true;
      i = past_malformed(xml, i);
      if (i == npos) return std::nullopt;
      continue;
    }
    // k looks ahead while i stays at the name's end. In checked ID="4" it stops at the I, so
    // checked is dropped and the next round still reads ID as an attribute of its own.
    std::size_t k = i;
    while (k < n && is_space(xml[k])) ++k;
    if (k >= n) return std::nullopt;
    if (xml[k] != '=') {  // a name without a value
      tag.changed = true;
      continue;
    }
    ++k;
    while (k < n && is_space(xml[k])) ++k;
    if (k >= n) return std::nullopt;
    if (xml[k] != '"' && xml[k] != '\'') {  // a value without quotes
      tag.changed = true;
      i = past_malformed(xml, k);
      if (i == npos) return std::nullopt;
      continue;
    }
    const std::size_t close = xml.find(xml[k], k + 1);
    if (close == npos) return std::nullopt;
    i = close + 1;
    const std::string_view value = xml.substr(k + 1, close - k - 1);
    // names holds only attributes that were kept, so in ID=4 ID="5" the first one, dropped for its
    // missing quotes, does not make the second a repeat. Of two well-formed ones the first wins.
    const bool repeated = std::find(names.begin(), names.end(), name) != names.end();
    if (!is_name(name) || repeated || value.find('<') != npos || !references_are_whole(value)) {
      tag.changed = true;
      continue;
    }
    names.push_back(name);
    tag.kept.push_back(xml.substr(start, i - start));
  }
}

std::size_t past(std::string_view xml, std::size_t from, std::string_view end) {
  const std::size_t at = xml.find(end, from);
  return at == npos ? npos : at + end.size();
}

// Past a declaration such as a document type, with its internal subset in brackets.
std::size_t past_declaration(std::string_view xml, std::size_t at) {
  // Counts open brackets, since a ">" inside the internal subset closes an inner declaration. With
  // an entity declared between "[" and "]", the ">" closing it is met at depth 1 and passed over;
  // the one after "]" is met at depth 0 and ends the scan.
  int depth = 0;
  for (std::size_t i = at + 2; i < xml.size(); ++i) {
    const std::string_view rest = xml.substr(i);
    // Comments and instructions are skipped before quotes are looked at, as an apostrophe in a
    // comment would otherwise open a literal and swallow what follows.
    if (rest.starts_with("<!--")) {
      i = past(xml, i + 4, "-->");
      if (i == npos) return npos;
      --i;
    } else if (rest.starts_with("<?")) {
      i = past(xml, i + 2, "?>");
      if (i == npos) return npos;
      --i;
    } else if (xml[i] == '"' || xml[i] == '\'') {
      i = xml.find(xml[i], i + 1);
      if (i == npos) return npos;
    } else if (xml[i] == '[') {
      ++depth;
    } else if (xml[i] == ']') {
      if (depth > 0) --depth;
    } else if (xml[i] == '>' && depth == 0) {
      return i + 1;
    }
  }
  return npos;
}

// Past the markup that opens at `at` (a tag, a comment, a CDATA section, a processing
// instruction or a declaration); the end of the input when it is not closed.
std::size_t past_markup(std::string_view xml, std::size_t at) {
  const std::string_view rest = xml.substr(at);
  std::size_t end = npos;
  if (rest.starts_with("<!--")) {
    end = past(xml, at + 4, "-->");
  } else if (rest.starts_with("<![CDATA[")) {
    end = past(xml, at + 9, "]]>");
  } else if (rest.starts_with("<?")) {
    end = past(xml, at + 2, "?>");
  } else if (rest.starts_with("<!")) {
    end = past_declaration(xml, at);
  } else {
    for (std::size_t i = at + 1; i < xml.size(); ++i) {
      if (xml[i] == '"' || xml[i] == '\'') {
        i = xml.find(xml[i], i + 1);
        if (i == npos) break;
      } else if (xml[i] == '>') {
        end = i + 1;
        break;
      }
    }
  }
  // An unclosed construct takes the rest of the input, so without_invalid_utf8 treats that rest as
  // markup and replaces bad bytes instead of dropping it.
  return end == npos ? xml.size() : end;
}

}  // namespace

// copied is the input position up to which out is complete. Unchanged tags are not written one by
// one; they go out with the stretch before the next changed tag, or with the tail after the loop.
std::optional<std::string> without_malformed_attributes(std::string_view xml) {
  std::string out;
  bool changed = false;
  std::size_t copied = 0;
  for (std::size_t i = xml.find('<'); i != npos; i = xml.find('<', i)) {
    const std::string_view rest = xml.substr(i);
    if (rest.starts_with("<!--")) {
      i = past(xml, i + 4, "-->");
    } else if (rest.starts_with("<![CDATA[")) {
      i = past(xml, i + 9, "]]>");
    } else if (rest.starts_with("<?")) {
      i = past(xml, i + 2, "?>");
    } else if (rest.starts_with("<!")) {
      i = past_declaration(xml, i);
    } else if (rest.starts_with("</")) {
      i = past(xml, i + 2, ">");
    } else {
      const auto tag = read_start_tag(xml, i + 1);
      // Scanning stops here, but tags already rewritten stay rewritten and the rest is appended as
      // it stands.
      if (!tag) break;
      if (tag->changed) {
        changed = true;
        out.append(xml.substr(copied, i - copied));
        out += '<';
        out += tag->name;
        for (const auto attribute : tag->kept) {
          out += ' ';
          out += attribute;
        }
        out += tag->self_closing ? "/>" : ">";
        copied = tag->end;
      }
      i = tag->end;
    }
    if (i == npos) break;
  }
  if (!changed) return std::nullopt;
  out.append(xml.substr(copied));
  return out;
}

std::optional<std::string> without_document_type(std::string_view xml) {
  std::size_t i = xml.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  // Only the prolog can hold it: blanks, the XML declaration, comments and processing
  // instructions may stand before it.
  for (;;) {
    while (i < xml.size() && is_space(xml[i])) ++i;
    const std::string_view rest = xml.substr(i);
    if (rest.starts_with("<!--")) {
      i = past(xml, i + 4, "-->");
    } else if (rest.starts_with("<?")) {
      i = past(xml, i + 2, "?>");
    } else if (rest.starts_with("<!DOCTYPE")) {
      const std::size_t end = past_declaration(xml, i);
      if (end == npos) return std::nullopt;
      std::string out(xml);
      // Overwriting in place instead of cutting keeps the length, so byte offsets and line numbers
      // behind the declaration stay the same.
      for (std::size_t k = i; k < end; ++k)
        if (out[k] != '\n') out[k] = ' ';
      return out;
    } else {
      return std::nullopt;
    }
    if (i == npos) return std::nullopt;
  }
}

std::optional<std::string> without_invalid_utf8(std::string_view xml) {
  if (json::is_valid_utf8(xml)) return std::nullopt;
  std::string out;
  out.reserve(xml.size());
  // Cuts the input into markup, references and runs of plain text, each at least one byte long. A
  // reference is a piece of its own, so in a&amp;b with a bad byte after the b, the a and the
  // reference stay and only the run from b on is lost.
  for (std::size_t i = 0; i < xml.size();) {
    std::size_t end = 0;
    bool text = false;
    if (xml[i] == '<') {
      end = past_markup(xml, i);
    } else if (xml[i] == '&') {
      const std::size_t close = xml.find_first_of(";<", i + 1);
      end = close == npos ? xml.size() : xml[close] == ';' ? close + 1 : close;
    } else {
      end = std::min(xml.find_first_of("<&", i), xml.size());
      text = true;
    }
    const std::string_view piece = xml.substr(i, end - i);
    if (!text)
      out += json::replace_invalid_utf8(piece);
    else if (json::is_valid_utf8(piece))
      out += piece;
    i = end;
  }
  return out;
}

}  // namespace sorvel::importers
