#include "src/archive/xml_events.hpp"

#include <expat.h>

#include <charconv>
#include <set>

#include "json/text.hpp"
#include "json/utf8/lenient_utf8.hpp"
#include "json/utf8/utf8.hpp"

namespace sorvel::archive {
namespace {

struct ReadState {
  XML_Parser parser = nullptr;
  std::string_view xml;
  const XmlHandler* handler = nullptr;
  XmlOptions options;
  std::uint32_t depth = 0;
  bool in_cdata = false;
  std::uint64_t nodes = 1;  // the document
  bool in_text = false;     // the last node counted is a text run that may go on
  bool closing_empty_element = false;
  bool stopped_by_handler = false;
  std::optional<std::string> refusal;
  std::vector<XmlAttribute> attributes;
  std::string reference_text;
  std::set<std::string, std::less<>> declared_entities;  // with `ignore_entity_declarations`

  void deliver(const XmlEvent& event) {
    if (stopped_by_handler || refusal) return;
    if ((*handler)(event) == XmlNext::Stop) {
      stopped_by_handler = true;
      XML_StopParser(parser, XML_FALSE);
    }
  }

  // One more node, or with `text` the start of a text run unless one is going on.
  void count_node(bool text = false) {
    if (options.max_nodes == 0 || (text && in_text)) {
      in_text = text;
      return;
    }
    in_text = text;
    if (++nodes > options.max_nodes)
      refuse("The document has more than " + std::to_string(options.max_nodes) +
             " nodes, so Sorvel will not read it.");
  }

  void refuse(std::string sentence) {
    if (refusal) return;
    refusal = std::move(sentence);
    XML_StopParser(parser, XML_FALSE);
  }
};

constexpr const char* kEntitiesRefused =
    "The document declares entities of its own, which Sorvel does not accept in a manuscript.";

bool is_space_byte(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_name_byte(char c) { return !is_space_byte(c) && c != '=' && c != '/' && c != '>'; }

// The attributes of a start tag as written: `<name a="1" b='&x;'>` gives (a, 1), (b, &x;). The
// reader has checked the tag's form already.
std::vector<std::pair<std::string_view, std::string_view>> written_attributes(std::string_view tag) {
  std::vector<std::pair<std::string_view, std::string_view>> found;
  std::size_t i = 1;
  while (i < tag.size() && is_name_byte(tag[i])) ++i;
  for (;;) {
    while (i < tag.size() && is_space_byte(tag[i])) ++i;
    if (i >= tag.size() || tag[i] == '/' || tag[i] == '>') return found;
    const std::size_t name_start = i;
    while (i < tag.size() && is_name_byte(tag[i])) ++i;
    const std::string_view name = tag.substr(name_start, i - name_start);
    while (i < tag.size() && tag[i] != '"' && tag[i] != '\'') ++i;
    if (i >= tag.size()) return found;
    const char quote = tag[i];
    const std::size_t value_start = ++i;
    while (i < tag.size() && tag[i] != quote) ++i;
    if (i >= tag.size()) return found;
    found.emplace_back(name, tag.substr(value_start, i - value_start));
    ++i;
  }
}

// Whether the text refers to one of the entities the document declared.
bool refers_to_declared_entity(std::string_view text, const std::set<std::string, std::less<>>& declared) {
  for (std::size_t at = text.find('&'); at != std::string_view::npos; at = text.find('&', at + 1)) {
    const std::size_t end = text.find(';', at);
    if (end == std::string_view::npos) return false;
    if (declared.count(text.substr(at + 1, end - at - 1))) return true;
  }
  return false;
}

void on_start(void* data, const XML_Char* name, const XML_Char** atts) {
  auto& state = *static_cast<ReadState*>(data);
  state.count_node();
  if (++state.depth > state.options.max_depth) {
    state.refuse("The document nests its elements more than " + std::to_string(state.options.max_depth) +
                 " deep, so Sorvel will not read it.");
    return;
  }
  state.attributes.clear();
  for (const XML_Char** a = atts; a[0] != nullptr; a += 2) state.attributes.push_back({a[0], a[1], {}});
  // An empty-element tag ends in "/>"; expat reports it as a start and an end.
  const XML_Index at = XML_GetCurrentByteIndex(state.parser);
  const int count = XML_GetCurrentByteCount(state.parser);
  bool self_closing = false;
  std::string_view tag;
  if (at >= 0 && count >= 2 && static_cast<std::size_t>(at + count) <= state.xml.size()) {
    tag = state.xml.substr(static_cast<std::size_t>(at), static_cast<std::size_t>(count));
    self_closing = tag[tag.size() - 2] == '/';
  }
  if (state.options.attributes_as_written || !state.declared_entities.empty()) {
    // Defaulted attributes follow the ones the tag writes.
    const auto specified = static_cast<std::size_t>(XML_GetSpecifiedAttributeCount(state.parser) / 2);
    const auto written = written_attributes(tag);
    const bool aligned = written.size() == specified;
    const bool deliver = aligned && state.options.attributes_as_written &&
                         state.options.deliver_values_with_declared_entities;
    for (const auto& attribute : written) {
      if (!deliver && refers_to_declared_entity(attribute.second, state.declared_entities)) {
        state.refuse(kEntitiesRefused);
        return;
      }
    }
    if (state.options.attributes_as_written) {
      if (state.attributes.size() > specified) state.attributes.resize(specified);
      for (std::size_t i = 0; i < state.attributes.size(); ++i) {
        auto& attribute = state.attributes[i];
        attribute.written =
            aligned && written[i].first == attribute.name ? std::string(written[i].second) : attribute.value;
      }
    }
  }
  XmlEvent event;
  event.kind = XmlEventKind::StartElement;
  event.name = name;
  event.attributes = &state.attributes;
  event.self_closing = self_closing;
  state.closing_empty_element = self_closing;
  state.deliver(event);
}

void on_end(void* data, const XML_Char* name) {
  auto& state = *static_cast<ReadState*>(data);
  state.in_text = false;
  if (state.depth > 0) --state.depth;
  XmlEvent event;
  event.kind = XmlEventKind::EndElement;
  event.name = name;
  event.self_closing = std::exchange(state.closing_empty_element, false);
  state.deliver(event);
}

void on_text(void* data, const XML_Char* text, int length) {
  auto& state = *static_cast<ReadState*>(data);
  state.count_node(true);
  XmlEvent event;
  event.text = std::string_view(text, static_cast<std::size_t>(length));
  event.cdata = state.in_cdata;
  // Expat hands each reference over as a call of its own; the source bytes tell them apart.
  const XML_Index at = XML_GetCurrentByteIndex(state.parser);
  if (!state.in_cdata && at >= 0 && static_cast<std::size_t>(at) < state.xml.size() &&
      state.xml[static_cast<std::size_t>(at)] == '&') {
    const std::size_t start = static_cast<std::size_t>(at) + 1;
    const std::size_t end = state.xml.find(';', start);
    if (end != std::string_view::npos) {
      event.kind = XmlEventKind::EntityReference;
      event.name = state.xml.substr(start, end - start);
    }
  }
  state.deliver(event);
}

// A reference to an entity of an outside DTD, which is never loaded (XHTML's ‹&nbsp;›).
void on_skipped_entity(void* data, const XML_Char* name, int is_parameter_entity) {
  if (is_parameter_entity) return;
  auto& state = *static_cast<ReadState*>(data);
  XmlEvent event;
  event.kind = XmlEventKind::EntityReference;
  event.name = name;
  state.deliver(event);
}

void on_entity_declaration(void* data, const XML_Char* name, int is_parameter_entity, const XML_Char*, int,
                           const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*) {
  auto& state = *static_cast<ReadState*>(data);
  if (!state.options.ignore_entity_declarations) {
    state.refuse(kEntitiesRefused);
    return;
  }
  // Parameter entities are never expanded (parameter entity parsing is off), and a text or a
  // value cannot refer to one.
  if (is_parameter_entity) return;
  const std::string_view entity = name;
  if (entity != "amp" && entity != "lt" && entity != "gt" && entity != "quot" && entity != "apos")
    state.declared_entities.emplace(entity);
}

// With a default handler, expat hands a reference to a declared entity over as written instead
// of expanding it.
void on_default(void* data, const XML_Char* text, int length) {
  auto& state = *static_cast<ReadState*>(data);
  const std::string_view written(text, static_cast<std::size_t>(length));
  if (state.depth == 0 || written.size() < 3 || written.front() != '&' || written.back() != ';') return;
  XmlEvent event;
  event.kind = XmlEventKind::EntityReference;
  event.name = written.substr(1, written.size() - 2);
  state.deliver(event);
}

void on_document_type(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
  static_cast<ReadState*>(data)->refuse(
      "The document has a document type declaration, which Sorvel does not accept here.");
}

void on_cdata_start(void* data) {
  auto& state = *static_cast<ReadState*>(data);
  state.count_node();
  state.in_text = true;  // its characters belong to the section's node
  state.in_cdata = true;
}
void on_cdata_end(void* data) {
  auto& state = *static_cast<ReadState*>(data);
  state.in_cdata = false;
  state.in_text = false;
}

// Comments and processing instructions are nodes of their own; only their count is kept.
void on_comment(void* data, const XML_Char*) { static_cast<ReadState*>(data)->count_node(); }
void on_processing_instruction(void* data, const XML_Char*, const XML_Char*) {
  static_cast<ReadState*>(data)->count_node();
}

// The document with an XML declaration's standalone="yes" turned into standalone="no" plus a
// blank, so that byte positions and columns stay where they were; none when it claims nothing.
// A standalone document may not lean on an outside DTD, so expat would refuse every undeclared
// reference in it.
std::optional<std::string> without_standalone_claim(std::string_view xml) {
  const std::size_t start = xml.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
  if (xml.substr(start, 5) != "<?xml" || xml.size() <= start + 5 || !is_space_byte(xml[start + 5]))
    return std::nullopt;
  const std::size_t close = xml.find("?>", start);
  if (close == std::string_view::npos) return std::nullopt;
  const std::string_view declaration = xml.substr(0, close);
  std::size_t at = declaration.find("standalone", start);
  if (at == std::string_view::npos) return std::nullopt;
  at += 10;
  while (at < declaration.size() && is_space_byte(declaration[at])) ++at;
  if (at >= declaration.size() || declaration[at] != '=') return std::nullopt;
  ++at;
  while (at < declaration.size() && is_space_byte(declaration[at])) ++at;
  if (at + 5 > declaration.size()) return std::nullopt;
  const char quote = declaration[at];
  if ((quote != '"' && quote != '\'') || declaration.substr(at + 1, 4) != std::string{'y', 'e', 's', quote})
    return std::nullopt;
  std::string copy(xml);
  copy.replace(at, 5, std::string{quote, 'n', 'o', quote, ' '});
  return copy;
}

}  // namespace

Result<void> read_xml_events(std::string_view xml, const XmlHandler& handler, XmlOptions options) {
  XML_Parser parser = XML_ParserCreate(options.utf8_whatever_declared ? "UTF-8" : nullptr);
  if (parser == nullptr) return make_error("The XML reader could not start.");
  struct Freer {
    XML_Parser p;
    ~Freer() { XML_ParserFree(p); }
  } freer{parser};

  std::optional<std::string> not_standalone;
  if (options.undeclared_entities_as_references) {
    not_standalone = without_standalone_claim(xml);
    if (not_standalone) xml = *not_standalone;
    // Expat then takes every undeclared entity for one of the outside subset it never reads.
    XML_UseForeignDTD(parser, XML_TRUE);
  }

  ReadState state;
  state.parser = parser;
  state.xml = xml;
  state.handler = &handler;
  state.options = options;
  XML_SetUserData(parser, &state);
  XML_SetElementHandler(parser, on_start, on_end);
  XML_SetCharacterDataHandler(parser, on_text);
  XML_SetCdataSectionHandler(parser, on_cdata_start, on_cdata_end);
  XML_SetSkippedEntityHandler(parser, on_skipped_entity);
  XML_SetEntityDeclHandler(parser, on_entity_declaration);
  if (options.ignore_entity_declarations) XML_SetDefaultHandler(parser, on_default);
  if (options.max_nodes != 0) {
    XML_SetCommentHandler(parser, on_comment);
    XML_SetProcessingInstructionHandler(parser, on_processing_instruction);
  }
  if (options.refuse_document_type) XML_SetStartDoctypeDeclHandler(parser, on_document_type);
  // Outside DTDs and entities are never fetched.
  XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);
  XML_SetExternalEntityRefHandler(parser, nullptr);

  if (xml.size() > static_cast<std::size_t>(INT32_MAX))
    return make_error("The document is too large for the XML reader.");
  const auto status = XML_Parse(parser, xml.data(), static_cast<int>(xml.size()), XML_TRUE);
  if (state.refusal) {
    if (options.refused) *options.refused = true;
    return make_error(*state.refusal);
  }
  if (state.stopped_by_handler) return {};
  if (status != XML_STATUS_OK && options.open_elements_at_end &&
      XML_GetErrorCode(parser) == XML_ERROR_NO_ELEMENTS)
    return {};
  if (status != XML_STATUS_OK) {
    return make_error("line " + std::to_string(XML_GetCurrentLineNumber(parser)) + ", column " +
                      std::to_string(XML_GetCurrentColumnNumber(parser) + 1) + ": " +
                      XML_ErrorString(XML_GetErrorCode(parser)));
  }
  return {};
}

XmlOptions lenient_part_options(bool* refused) {
  XmlOptions options;
  options.refused = refused;
  options.undeclared_entities_as_references = true;
  return options;
}

std::string_view local_name(std::string_view qualified) {
  const auto colon = qualified.rfind(':');
  return colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
}

namespace {

// Whether a value as written holds a reference that names no character ("&nbsp;" in a part
// without a document type).
bool has_unresolved_reference(std::string_view written) {
  for (auto at = written.find('&'); at != std::string_view::npos; at = written.find('&', at + 1)) {
    const auto end = written.find(';', at);
    if (end == std::string_view::npos || !entity_reference_text(written.substr(at + 1, end - at - 1)))
      return true;
  }
  return false;
}

}  // namespace

std::optional<std::string> attribute_by_local_name(const XmlEvent& element, std::string_view name) {
  if (element.attributes == nullptr) return std::nullopt;
  for (const auto& attribute : *element.attributes) {
    if (local_name(attribute.name) != name) continue;
    // A value that cannot be unescaped is taken as written rather than with pieces left out.
    if (!attribute.written.empty() && has_unresolved_reference(attribute.written))
      return json::lenient_utf8(attribute.written);
    return attribute.value;
  }
  return std::nullopt;
}

std::optional<std::string> entity_reference_text(std::string_view name) {
  if (name == "quot") return "\"";
  if (name == "apos") return "'";
  if (name == "amp") return "&";
  if (name == "lt") return "<";
  if (name == "gt") return ">";
  if (name.size() < 2 || name[0] != '#') return std::nullopt;
  const bool hex = name[1] == 'x' || name[1] == 'X';
  const std::string_view digits = name.substr(hex ? 2 : 1);
  std::uint32_t code = 0;
  const auto [end, error] =
      std::from_chars(digits.data(), digits.data() + digits.size(), code, hex ? 16 : 10);
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return std::nullopt;
  std::string out;
  json::append_utf8(out, code);
  return out;
}

std::optional<std::string> xml_text_to_string(const XmlEvent& event) {
  if (event.kind == XmlEventKind::Text) {
    if (!json::is_valid_utf8(event.text)) return std::nullopt;
    return std::string(event.text);
  }
  if (event.kind == XmlEventKind::EntityReference) return entity_reference_text(event.name);
  return std::nullopt;
}

}  // namespace sorvel::archive
