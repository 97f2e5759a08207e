// The attributes of one XML element by local name, as the DOCX import into a World reads them.
// The XML reader behind it is kept to xml_attributes.cpp.
#pragma once

#include <map>
#include <span>
#include <string>
#include <string_view>

#include "json/result.hpp"

namespace sorvel::domain {

// Local name -> value, ordered by name.
using XmlAttributeMap = std::map<std::string, std::string>;

// `attribute_list` is the attribute part of the element's start tag as it stands in the document
// (`w:val="1" m:val="2"`), references unresolved. The local name is the part of the qualified
// name after its last colon; values have their character and entity references resolved; of two
// attributes with one local name the later wins. A malformed attribute (bytes that are not UTF-8
// included) or a bad reference answers the XML reader's message.
Result<XmlAttributeMap> xml_attributes_by_local_name(std::string_view attribute_list);

// One attribute as an XML reader hands it over: the qualified name as written and the value with
// its references already resolved.
struct ReadXmlAttribute {
  std::string_view name;
  std::string_view value;
};

// The same map from the attributes of an element an XML reader has already read, in document
// order (that reader has refused a malformed attribute or a bad reference). A local name that
// is not UTF-8 keeps its invalid sequences as U+FFFD.
XmlAttributeMap xml_attributes_by_local_name(std::span<const ReadXmlAttribute> attributes);

}  // namespace sorvel::domain
