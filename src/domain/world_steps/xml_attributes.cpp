#include "src/domain/world_steps/xml_attributes.hpp"

#include <expat.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "json/utf8/lenient_utf8.hpp"

namespace sorvel::domain {
namespace {

struct ParserFree {
  void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};

struct Captured {
  bool seen = false;
  std::vector<std::pair<std::string, std::string>> attributes;  // document order
};

void XMLCALL on_start(void* data, const XML_Char* /*name*/, const XML_Char** attributes) {
  auto* captured = static_cast<Captured*>(data);
  if (captured->seen) return;
  captured->seen = true;
  for (; attributes[0] != nullptr; attributes += 2)
    captured->attributes.emplace_back(attributes[0], attributes[1]);
}

std::string local_name(std::string_view qualified) {
  const auto colon = qualified.rfind(':');
  return json::lenient_utf8(colon == std::string_view::npos ? qualified : qualified.substr(colon + 1));
}

}  // namespace

Result<XmlAttributeMap> xml_attributes_by_local_name(std::string_view attribute_list) {
  // The list becomes the one empty element of a document of its own. That document cannot hold
  // a document type declaration, so only the five predefined entities resolve and nothing
  // outside the text is ever read; a list that tries to close the tag early leaves a document
  // that is not well-formed. The reader takes UTF-8 only, so names and values come out as UTF-8.
  const std::string document = "<e " + std::string(attribute_list) + "/>";
  std::unique_ptr<XML_ParserStruct, ParserFree> parser(XML_ParserCreate("UTF-8"));
  if (!parser) return make_error(XML_ErrorString(XML_ERROR_NO_MEMORY));
  Captured captured;
  XML_SetUserData(parser.get(), &captured);
  XML_SetStartElementHandler(parser.get(), on_start);

  // The reader takes an int length, so a longer document goes in parts.
  constexpr std::size_t kChunk = 1 << 20;
  std::size_t at = 0;
  for (;;) {
    const std::size_t length = std::min(kChunk, document.size() - at);
    const bool last = at + length == document.size();
    if (XML_Parse(parser.get(), document.data() + at, static_cast<int>(length), last) != XML_STATUS_OK) {
      return make_error(XML_ErrorString(XML_GetErrorCode(parser.get())));
    }
    at += length;
    if (last) break;
  }

  std::vector<ReadXmlAttribute> read;
  read.reserve(captured.attributes.size());
  for (const auto& [name, value] : captured.attributes) read.push_back({name, value});
  return xml_attributes_by_local_name(read);
}

XmlAttributeMap xml_attributes_by_local_name(std::span<const ReadXmlAttribute> attributes) {
  // Of two attributes with one local name (two prefixes on one name) the later one wins.
  XmlAttributeMap map;
  for (const ReadXmlAttribute& attribute : attributes)
    map.insert_or_assign(local_name(attribute.name), std::string(attribute.value));
  return map;
}

}  // namespace sorvel::domain
