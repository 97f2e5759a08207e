// The attributes of one XML element by local name, as the DOCX import into a World reads them.
// The XML reader behind it is kept to xml_attributes.cpp.
#pragma once

#include <map>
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

}  // namespace sorvel::domain
