// What a word processor's package says about the manuscript: its title, author and description,
// from DOCX's docProps/core.xml or ODT's meta.xml (Dublin Core: dc:title, dc:creator,
// dc:description; ODT's meta:initial-creator before its dc:creator, who only saved it last).
// Each is trimmed, its white space runs made one space; blank means absent.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sorvel::importers {

struct DocumentProperties {
  std::optional<std::string> title;
  std::optional<std::string> creator;
  std::optional<std::string> description;
};

// A part that cannot be read, or holds none of the three, gives no properties.
DocumentProperties read_document_properties(std::string_view xml);

}  // namespace sorvel::importers
