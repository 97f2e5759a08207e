// The structure of an EPUB held in memory: which files are package documents, and how every
// file takes part in a rewrite. A book whose structure cannot be fully accounted for is
// refused with one sentence, and the caller keeps the EPUB as it was.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "json/result.hpp"
#include "src/export/shrink/xml_stream.hpp"

namespace sorvel::exporting::shrink {

// One file of the archive: its path exactly as stored, and its bytes.
struct EpubEntry {
  std::string name;
  std::string data;
};

enum class ResourceKind { package, markup, stylesheet, opaque };

struct XmlElementRecord {
  std::string local_name;
  TagAttributes attributes;
};

struct PackageInventory {
  std::unordered_set<std::string> package_documents;
  std::unordered_map<std::string, ResourceKind> kinds;
  std::unordered_map<std::string, std::string> manifest_media_types;
};

// The start and empty-element tags of a small XML file; `name` is quoted in messages.
Result<std::vector<XmlElementRecord>> read_xml_elements(std::string_view data, std::string_view name);

Result<PackageInventory> read_package_inventory(const std::vector<EpubEntry>& entries);

}  // namespace sorvel::exporting::shrink
