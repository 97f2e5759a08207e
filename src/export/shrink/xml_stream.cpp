#include "src/export/shrink/xml_stream.hpp"

#include <expat.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <limits>

#include "src/domain/markup_entities.hpp"

namespace sorvel::exporting::shrink {
namespace {

// Pieces the document may hold where the XML reader refuses them but the rewrite reads them
// like any other: an XML declaration or a document type declaration that is not the prolog's
// own, and "]]>" in text. Each is handed to the reader as a processing instruction of a target
// the document does not use, and comes back to the handler as written.
struct RawPieces {
  enum class Kind { declaration, doctype, text };
  std::string stand_in;               // "<?target?>"
  std::vector<std::size_t> at;        // where each stand-in starts in the text read
  std::vector<std::pair<Kind, std::string_view>> pieces;
};

struct StreamState {
  XML_Parser parser = nullptr;
  std::string_view document;
  const RawPieces* pieces = nullptr;
  // Where the text this reading sees starts in the text with its stand-ins (negative: the
  // made-up element's start tag comes first).
  std::ptrdiff_t origin = 0;
  XmlStreamHandler* handler = nullptr;
  std::optional<XmlStreamFault> fault;
  int depth = 0;
  // Reading what follows the prolog inside a made-up element, so that text and further elements
  // at the top level reach the handler like any others (depth 1 is then the top level).
  bool wrapped = false;
  // Where the made-up element's end tag starts.
  std::size_t wrapper_end = 0;
  // The end of the last piece handled, for the first reading: where a second one would start.
  std::size_t handled_end = 0;

  void mark_handled() {
    const auto index = XML_GetCurrentByteIndex(parser);
    const auto count = XML_GetCurrentByteCount(parser);
    if (index >= 0 && count > 0) handled_end = static_cast<std::size_t>(index) + static_cast<std::size_t>(count);
  }

  std::string_view current_raw() const {
    const auto index = XML_GetCurrentByteIndex(parser);
    const auto count = XML_GetCurrentByteCount(parser);
    if (index < 0 || count <= 0 || static_cast<std::size_t>(index) + count > document.size()) return {};
    return document.substr(static_cast<std::size_t>(index), static_cast<std::size_t>(count));
  }

  void check(Result<void> result) {
    if (result) mark_handled();
    if (result || fault) return;
    fault = XmlStreamFault{result.error(), false};
    XML_StopParser(parser, XML_FALSE);
  }
};

StreamState& state_of(void* data) { return *static_cast<StreamState*>(data); }

void on_start(void* data, const XML_Char* name, const XML_Char** attributes) {
  auto& state = state_of(data);
  if (state.fault) return;
  const TagAttributes list = collect_tag_attributes(attributes);
  const auto raw = state.current_raw();
  const bool empty = raw.size() >= 2 && raw.substr(raw.size() - 2) == "/>";
  if (state.wrapped && state.depth++ == 0) return;
  if (!state.wrapped) ++state.depth;
  state.check(state.handler->on_start(name, list, empty));
}

void on_end(void* data, const XML_Char* name) {
  auto& state = state_of(data);
  if (state.fault) return;
  --state.depth;
  // The end of an empty-element tag has no bytes of its own.
  if (XML_GetCurrentByteCount(state.parser) == 0) return;
  if (state.wrapped && state.depth == 0 && XML_GetCurrentByteIndex(state.parser) >= 0 &&
      static_cast<std::size_t>(XML_GetCurrentByteIndex(state.parser)) == state.wrapper_end)
    return;
  state.check(state.handler->on_end(name));
}

void on_text(void* data, const XML_Char* text, int length) {
  auto& state = state_of(data);
  if (state.fault) return;
  const std::string_view decoded(text, static_cast<std::size_t>(length));
  auto raw = state.current_raw();
  if (raw.empty()) raw = decoded;
  state.check(state.handler->on_text(raw, decoded));
}

void on_cdata_start(void* data) {
  auto& state = state_of(data);
  if (!state.fault) state.check(state.handler->on_cdata_marker(state.current_raw()));
}

void on_cdata_end(void* data) {
  auto& state = state_of(data);
  if (!state.fault) state.check(state.handler->on_cdata_marker(state.current_raw()));
}

void on_default(void* data, const XML_Char* text, int length) {
  auto& state = state_of(data);
  if (state.fault) return;
  const std::string_view raw(text, static_cast<std::size_t>(length));
  if (state.pieces && raw == state.pieces->stand_in) {
    const auto at = static_cast<std::size_t>(state.origin + XML_GetCurrentByteIndex(state.parser));
    const auto& places = state.pieces->at;
    const auto found = std::lower_bound(places.begin(), places.end(), at);
    if (found != places.end() && *found == at) {
      const auto& [kind, piece] = state.pieces->pieces[static_cast<std::size_t>(found - places.begin())];
      if (kind == RawPieces::Kind::text) {
        state.check(state.handler->on_text(piece, piece));
      } else if (kind == RawPieces::Kind::doctype && piece.find('[') != std::string_view::npos) {
        state.fault = XmlStreamFault{std::string(kCustomEntitiesRefused), false};
        XML_StopParser(state.parser, XML_FALSE);
      } else {
        state.check(state.handler->on_other(piece));
      }
      return;
    }
  }
  if (raw.size() > 2 && raw.front() == '&' && raw.back() == ';') {
    state.check(state.handler->on_unresolved_reference(raw));
    return;
  }
  state.check(state.handler->on_other(raw));
}

void on_doctype_start(void* data, const XML_Char*, const XML_Char*, const XML_Char*,
                      int has_internal_subset) {
  auto& state = state_of(data);
  if (state.fault) return;
  if (has_internal_subset) {
    state.fault = XmlStreamFault{std::string(kCustomEntitiesRefused), false};
    XML_StopParser(state.parser, XML_FALSE);
    return;
  }
  // Expat reports the declaration at its closing ">" (the current token); the whole text is
  // taken from the document.
  const auto index = XML_GetCurrentByteIndex(state.parser);
  if (index < 0) return;
  const auto end =
      static_cast<std::size_t>(index) + static_cast<std::size_t>(XML_GetCurrentByteCount(state.parser));
  const auto start = state.document.rfind("<!DOCTYPE", end);
  if (start == std::string_view::npos) return;
  const std::string_view text = state.document.substr(start, end - start);
  // A "[" anywhere in the declaration is refused as an internal subset would be.
  if (text.find('[') != std::string_view::npos) {
    state.fault = XmlStreamFault{std::string(kCustomEntitiesRefused), false};
    XML_StopParser(state.parser, XML_FALSE);
    return;
  }
  state.check(state.handler->on_other(text));
}

void on_skipped_entity(void* data, const XML_Char*, int is_parameter_entity) {
  auto& state = state_of(data);
  if (state.fault || is_parameter_entity) return;
  state.check(state.handler->on_unresolved_reference(state.current_raw()));
}

// The name of the end tag at which the reader stopped, when no element of the document is open.
std::optional<std::string_view> stray_end_tag(const StreamState& state) {
  if (state.depth != 1) return std::nullopt;
  const auto index = XML_GetCurrentByteIndex(state.parser);
  if (index < 0 || static_cast<std::size_t>(index) >= state.wrapper_end) return std::nullopt;
  // The reader stops at the "/" of "</" or at the name after it.
  const auto at = state.document.rfind("</", static_cast<std::size_t>(index));
  if (at == std::string_view::npos || static_cast<std::size_t>(index) > at + 2) return std::nullopt;
  const auto rest = state.document.substr(at);
  const auto close = rest.find('>');
  if (close == std::string_view::npos) return std::nullopt;
  auto name = rest.substr(2, close - 2);
  while (!name.empty() && (name.back() == ' ' || name.back() == '\t' || name.back() == '\n' || name.back() == '\r'))
    name.remove_suffix(1);
  return name;
}

// Whether what the first reading stopped at is text, a start tag or an end tag at the top level:
// the prolog's own pieces (declarations, comments, processing instructions) are not read again.
bool continues_with_content(std::string_view rest) {
  const auto first = rest.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return false;
  if (rest[first] != '<') return true;
  return first + 1 < rest.size() && rest[first + 1] != '!' && rest[first + 1] != '?';
}

bool is_tag_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Whether the reader's fault at byte `at` lies in the attributes of a start or empty-element tag.
// Expat names the tag's "<" for a reference in a value that it cannot resolve, and the offending
// byte for broken attribute syntax.
bool in_tag_attributes(std::string_view document, XML_Index at, XML_Error code) {
  if (at < 0 || static_cast<std::size_t>(at) >= document.size()) return false;
  const auto index = static_cast<std::size_t>(at);
  const std::size_t open = document[index] == '<' ? index : document.rfind('<', index);
  if (open == std::string_view::npos || open + 1 >= document.size()) return false;
  const char first = document[open + 1];
  if (first == '/' || first == '!' || first == '?' || is_tag_space(first)) return false;
  if (open == index)
    return code == XML_ERROR_UNDEFINED_ENTITY || code == XML_ERROR_DUPLICATE_ATTRIBUTE ||
           code == XML_ERROR_BAD_CHAR_REF || code == XML_ERROR_RECURSIVE_ENTITY_REF ||
           code == XML_ERROR_BINARY_ENTITY_REF || code == XML_ERROR_ATTRIBUTE_EXTERNAL_ENTITY_REF;
  std::size_t i = open + 1;
  while (i < index && !is_tag_space(document[i]) && document[i] != '/' && document[i] != '>') ++i;
  if (i >= index) return false;  // the fault is in the tag's name
  char quote = 0;
  for (; i < index; ++i) {
    const char c = document[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      return false;  // the tag ended before the fault
    }
  }
  return true;
}

}  // namespace

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Where a piece of markup that starts at `from` ends (one past its last byte), reading quoted
// values as values: `close` is the text that ends it. Nothing when it never ends.
std::optional<std::size_t> markup_end(std::string_view text, std::size_t from, std::string_view close,
                                      bool quotes, bool subset = false) {
  char quote = 0;
  bool in_subset = false;
  for (std::size_t i = from; i < text.size(); ++i) {
    const char c = text[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (quotes && (c == '"' || c == '\'')) {
      quote = c;
    } else if (subset && c == '[') {
      in_subset = true;
    } else if (subset && c == ']') {
      in_subset = false;
    } else if (!in_subset && text.compare(i, close.size(), close) == 0) {
      return i + close.size();
    }
  }
  return std::nullopt;
}

// Where the markup at `i` (a "<" there) ends: a comment, a CDATA section, a processing
// instruction, a document type declaration with its subset, or a tag; nothing when it never does.
std::optional<std::size_t> markup_piece_end(std::string_view document, std::size_t i) {
  const auto rest = document.substr(i);
  if (rest.starts_with("<!--")) return markup_end(document, i + 4, "-->", false);
  if (rest.starts_with("<![CDATA[")) return markup_end(document, i + 9, "]]>", false);
  if (rest.starts_with("<?")) return markup_end(document, i + 2, "?>", false);
  if (rest.starts_with("<!DOCTYPE")) return markup_end(document, i + 9, ">", true, true);
  return markup_end(document, i + 1, ">", true);
}

// The pieces of `document` the XML reader would refuse though the rewrite reads them (see
// RawPieces), in document order, with where each lies.
std::vector<std::pair<std::size_t, std::pair<RawPieces::Kind, std::string_view>>> find_raw_pieces(
    std::string_view document) {
  std::vector<std::pair<std::size_t, std::pair<RawPieces::Kind, std::string_view>>> found;
  std::size_t start = document.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  // Whether the prolog is over: an element, text, or a document type declaration met.
  bool prolog_over = false;
  for (std::size_t i = start; i < document.size();) {
    if (document[i] != '<') {
      auto next = document.find('<', i);
      if (next == std::string_view::npos) next = document.size();
      const auto text = document.substr(i, next - i);
      if (text.find_first_not_of(" \t\r\n") != std::string_view::npos) prolog_over = true;
      for (auto at = text.find("]]>"); at != std::string_view::npos; at = text.find("]]>", at + 3))
        found.push_back({i + at, {RawPieces::Kind::text, text.substr(at, 3)}});
      i = next;
      continue;
    }
    const auto rest = document.substr(i);
    const std::optional<std::size_t> end = markup_piece_end(document, i);
    if (rest.starts_with("<?")) {
      // A declaration ("xml" in any case, as the reader refuses them all) where it cannot stand.
      const auto target = rest.substr(2, 3);
      const bool declaration = target.size() == 3 && (target[0] | 0x20) == 'x' && (target[1] | 0x20) == 'm' &&
                               (target[2] | 0x20) == 'l' &&
                               (rest.size() == 5 || is_space(rest[5]) || rest.substr(5).starts_with("?>"));
      if (end && declaration && (i != start || target != "xml"))
        found.push_back({i, {RawPieces::Kind::declaration, document.substr(i, *end - i)}});
    } else if (rest.starts_with("<!DOCTYPE")) {
      if (end && prolog_over) found.push_back({i, {RawPieces::Kind::doctype, document.substr(i, *end - i)}});
      prolog_over = true;
    } else if (!rest.starts_with("<!") && !rest.starts_with("</")) {
      prolog_over = true;  // an element (comments and CDATA sections leave the prolog as it is)
    }
    if (!end) break;  // the reader names what never ends
    i = *end;
  }
  return found;
}

}  // namespace

std::string without_subset_declarations(std::string_view document) {
  std::string out(document);
  for (std::size_t i = 0; i < document.size();) {
    if (document[i] != '<') {
      const auto next = document.find('<', i);
      if (next == std::string_view::npos) break;
      i = next;
      continue;
    }
    const std::optional<std::size_t> end = markup_piece_end(document, i);
    // A document type declaration with a subset: blanks in its place, its line ends kept, so
    // that what follows is found where it stood.
    if (end && document.substr(i).starts_with("<!DOCTYPE") &&
        document.substr(i, *end - i).find('[') != std::string_view::npos)
      for (std::size_t k = i; k < *end; ++k)
        if (out[k] != '\n' && out[k] != '\r') out[k] = ' ';
    if (!end) break;
    i = *end;
  }
  return out;
}

namespace {

constexpr std::string_view kWrapperStart = "<sorvel-top-level>";
constexpr std::string_view kWrapperEnd = "</sorvel-top-level>";

std::string position_text(std::string_view document, std::size_t at) {
  at = std::min(at, document.size());
  const auto before = document.substr(0, at);
  const auto line = 1 + std::count(before.begin(), before.end(), '\n');
  const auto line_start = before.rfind('\n');
  const auto column = line_start == std::string_view::npos ? at + 1 : at - line_start;
  return "line " + std::to_string(line) + ", column " + std::to_string(column) + ": ";
}

// One reading of `text` with the handlers of this file.
XML_Status run_reader(StreamState& state, std::string_view text, UndeclaredEntities undeclared) {
  XML_SetUserData(state.parser, &state);
  XML_SetElementHandler(state.parser, on_start, on_end);
  XML_SetCharacterDataHandler(state.parser, on_text);
  XML_SetCdataSectionHandler(state.parser, on_cdata_start, on_cdata_end);
  XML_SetDefaultHandler(state.parser, on_default);
  XML_SetStartDoctypeDeclHandler(state.parser, on_doctype_start);
  XML_SetSkippedEntityHandler(state.parser, on_skipped_entity);
  // As if an outside DTD (never loaded) could declare them: a reference to an entity nothing
  // declares, such as XHTML's "&nbsp;" under "<!DOCTYPE html>", is handed on as it stands.
  if (undeclared == UndeclaredEntities::passed_on) XML_UseForeignDTD(state.parser, XML_TRUE);
  return XML_Parse(state.parser, text.data(), static_cast<int>(text.size()), XML_TRUE);
}

}  // namespace

std::optional<XmlStreamFault> stream_xml(std::string_view document, XmlStreamHandler& handler,
                                         UndeclaredEntities undeclared) {
  if (document.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()) - 64)
    return XmlStreamFault{"document too large", true};
  // The pieces the reader would refuse are read through stand-ins (see RawPieces).
  RawPieces pieces;
  std::string with_stand_ins;
  if (const auto found = find_raw_pieces(document); !found.empty()) {
    std::string target = "sorvel-piece";
    for (int n = 2; document.find("<?" + target) != std::string_view::npos; ++n) target = "sorvel-piece-" + std::to_string(n);
    pieces.stand_in = "<?" + target + "?>";
    std::size_t from = 0;
    for (const auto& [at, piece] : found) {
      with_stand_ins += document.substr(from, at - from);
      pieces.at.push_back(with_stand_ins.size());
      pieces.pieces.push_back(piece);
      with_stand_ins += pieces.stand_in;
      from = at + piece.second.size();
    }
    with_stand_ins += document.substr(from);
    if (with_stand_ins.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()) - 64)
      return XmlStreamFault{"document too large", true};
    document = with_stand_ins;
  }
  StreamState state;
  state.parser = XML_ParserCreate("UTF-8");
  if (!state.parser) return XmlStreamFault{"out of memory", true};
  state.document = document;
  state.handler = &handler;
  state.pieces = pieces.at.empty() ? nullptr : &pieces;
  const auto status = run_reader(state, document, undeclared);
  std::optional<XmlStreamFault> fault = std::move(state.fault);
  const auto code = XML_GetErrorCode(state.parser);
  if (!fault && status != XML_STATUS_OK) {
    const auto index = XML_GetCurrentByteIndex(state.parser);
    const std::size_t resume = state.handled_end;
    // Text, a second element or an end tag where the document's one element is not open: the
    // rest is read as content of its own, so that each piece reaches the handler in turn and
    // the document's reader judges the whole.
    if (state.depth == 0 && code != XML_ERROR_NO_ELEMENTS && resume <= document.size() &&
        continues_with_content(document.substr(resume)) &&
        !in_tag_attributes(document, index, code)) {
      XML_ParserFree(state.parser);
      std::string wrapped;
      wrapped.reserve(kWrapperStart.size() + (document.size() - resume) + kWrapperEnd.size());
      wrapped += kWrapperStart;
      wrapped += document.substr(resume);
      wrapped += kWrapperEnd;
      StreamState rest;
      rest.parser = XML_ParserCreate("UTF-8");
      if (!rest.parser) return XmlStreamFault{"out of memory", true};
      rest.document = wrapped;
      rest.handler = &handler;
      rest.pieces = state.pieces;
      rest.origin = static_cast<std::ptrdiff_t>(resume) - static_cast<std::ptrdiff_t>(kWrapperStart.size());
      rest.wrapped = true;
      rest.wrapper_end = wrapped.size() - kWrapperEnd.size();
      const auto rest_status = run_reader(rest, wrapped, undeclared);
      fault = std::move(rest.fault);
      if (!fault && rest_status != XML_STATUS_OK) {
        const auto rest_code = XML_GetErrorCode(rest.parser);
        const auto rest_index = XML_GetCurrentByteIndex(rest.parser);
        const std::size_t at = rest_index < 0 ? wrapped.size() : static_cast<std::size_t>(rest_index);
        const std::size_t original =
            resume + (at > kWrapperStart.size() ? std::min(at, rest.wrapper_end) - kWrapperStart.size() : 0);
        fault = XmlStreamFault{position_text(document, original) + XML_ErrorString(rest_code), true};
        // The document ended with an element still open: it met the made-up end tag.
        fault->unbalanced = rest_code == XML_ERROR_TAG_MISMATCH && at >= rest.wrapper_end;
        if (in_tag_attributes(wrapped, rest_index, rest_code)) fault->from_reader = false;
        // An end tag with no open element is offered as one; the document's reader decides what
        // it means.
        if (const auto stray = rest_code == XML_ERROR_TAG_MISMATCH ? stray_end_tag(rest) : std::nullopt; stray) {
          fault->unbalanced = true;
          if (auto ended = handler.on_end(*stray); !ended) fault = XmlStreamFault{ended.error(), false};
        }
      }
      XML_ParserFree(rest.parser);
      return fault;
    }
    fault = XmlStreamFault{"line " + std::to_string(XML_GetCurrentLineNumber(state.parser)) + ", column " +
                               std::to_string(XML_GetCurrentColumnNumber(state.parser) + 1) + ": " +
                               XML_ErrorString(code),
                           true};
    fault->unbalanced = code == XML_ERROR_NO_ELEMENTS;
    // An attribute that cannot be read is the tag's own fault, told without the document's name.
    if (in_tag_attributes(document, index, code)) fault->from_reader = false;
  }
  XML_ParserFree(state.parser);
  return fault;
}

TagAttributes collect_tag_attributes(const char* const* attributes) {
  TagAttributes list;
  for (std::size_t i = 0; attributes[i]; i += 2) list.emplace_back(attributes[i], attributes[i + 1]);
  return list;
}

void append_xml_escaped(std::string& out, std::string_view text) {
  domain::append_markup_escaped(out, text, true);
}

void append_start_tag(std::string& out, std::string_view name, const TagAttributes& attributes, bool empty) {
  out += '<';
  out += name;
  for (const auto& [key, value] : attributes) {
    out += ' ';
    out += key;
    out += "=\"";
    append_xml_escaped(out, value);
    out += '"';
  }
  out += empty ? "/>" : ">";
}

std::string_view tag_local_name(std::string_view name) {
  const auto colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

namespace {

// The offset of the first invalid UTF-8 sequence, or nothing.
std::optional<std::size_t> first_invalid_utf8(std::string_view bytes) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const auto length = static_cast<std::int64_t>(bytes.size());
  for (std::int64_t i = 0; i < length;) {
    UChar32 c = 0;
    // U8_NEXT takes int32 offsets; walk in windows for very large texts.
    std::int32_t offset = 0;
    const auto window = static_cast<std::int32_t>(std::min<std::int64_t>(length - i, 1 << 30));
    U8_NEXT(data + i, offset, window, c);
    if (c < 0) return static_cast<std::size_t>(i);
    i += offset;
  }
  return std::nullopt;
}

}  // namespace

bool is_utf8(std::string_view bytes) { return !first_invalid_utf8(bytes); }

Result<std::string> utf8_text_from_bytes(std::string bytes) {
  if (const auto at = first_invalid_utf8(bytes))
    return make_error("invalid UTF-8 sequence at byte " + std::to_string(*at));
  return bytes;
}

}  // namespace sorvel::exporting::shrink
