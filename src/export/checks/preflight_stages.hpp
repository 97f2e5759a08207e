// The stages of the EPUB preflight and what they hand each other. Internal to the preflight.
#pragma once

#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "src/archive/xml_events.hpp"
#include "src/archive/zip_reader.hpp"
#include "src/export/checks/epub_preflight.hpp"

namespace sorvel::exporting::preflight {

// The name of every entry that opens, and the text of every ".xhtml"/".html" entry that is UTF-8.
struct ArchiveInventory {
  std::set<std::string> names;
  std::map<std::string, std::string> documents;
};

struct ManifestItem {
  std::string id;
  std::string href;
  std::string properties;
  std::string media_type;
};

struct PackageDocument {
  std::string path;
  std::string directory;
  std::vector<ManifestItem> manifest;
  std::vector<std::string> spine;
  std::optional<std::string> title;
  std::optional<std::string> language;
  std::optional<std::string> identifier;
  std::optional<std::string> cover_meta;
  bool specified_fonts = false;
  bool declares_accessibility = false;
  bool has_accessibility_summary = false;
};

// One preflight in progress: the archive and the findings so far.
class PreflightRun {
 public:
  PreflightRun(archive::ZipArchive& zip, std::vector<PreflightFinding>& findings) : zip_(zip), findings_(findings) {}

  archive::ZipArchive& zip() { return zip_; }
  void add(std::string rule_id, PreflightSeverity severity, std::string message,
           std::optional<std::string> location = std::nullopt);

  // The whole content of the entry with this name; none when absent or unreadable. An entry
  // that opens but cannot be read (damaged, past the caps) is reported once as "zip-entry-read".
  std::optional<std::string> read_entry_bytes(std::string_view name);
  std::optional<std::string> read_entry_text(std::string_view name);
  // When the read fails and `partial` is given, what was read before the failure is left there.
  std::optional<std::string> read_index(std::size_t index, std::string* partial = nullptr);

 private:
  archive::ZipArchive& zip_;
  std::vector<PreflightFinding>& findings_;
  std::set<std::size_t> refused_;
};

// Archive, mimetype and container.
archive::ZipLimits preflight_limits();
Result<archive::ZipArchive> open_epub_archive(persistence::OpenFile file);
void check_mimetype(PreflightRun& run);
ArchiveInventory take_inventory(PreflightRun& run);
std::optional<std::string> find_package_document(PreflightRun& run, const ArchiveInventory& inventory);
std::string resolve_href(std::string_view base, std::string_view href);
std::string directory_of(std::string_view path);

// Package document.
std::optional<PackageDocument> read_package_document(PreflightRun& run, const std::string& path);
void check_package_document(PreflightRun& run, const PackageDocument& package, const ArchiveInventory& inventory);

// Content documents and the accessibility claim.
void check_content_documents(PreflightRun& run, const ArchiveInventory& inventory);
void check_accessibility(PreflightRun& run, const PackageDocument& package, const ArchiveInventory& inventory);

// Retailer rules and font embedding.
void check_retailer_rules(PreflightRun& run, const PackageDocument& package, const ArchiveInventory& inventory,
                          std::uint64_t file_size, model::EpubTarget target);
void check_font_embedding(PreflightRun& run, const ArchiveInventory& inventory);

// Every XML reading of the preflight keeps attributes as written, for `attribute_value`, and
// takes a reference to an entity (XHTML's &nbsp;, or one the document declares itself) as an
// event of its own, never expanded, not as a fault of the document; a value that refers to one
// is left out by `attribute_value`, the rest of the document is still read. The texts are UTF-8 (the
// inventory checked them) whatever their declaration names, and any nesting depth is read: a
// well-formed document is not reported as broken.
inline archive::XmlOptions preflight_xml_options() {
  archive::XmlOptions options;
  options.attributes_as_written = true;
  options.undeclared_entities_as_references = true;
  options.ignore_entity_declarations = true;
  options.deliver_values_with_declared_entities = true;
  options.utf8_whatever_declared = true;
  options.max_depth = std::numeric_limits<std::uint32_t>::max();
  return options;
}

// Text helpers shared by the stages (ASCII case is json::ascii_lower).
bool has_token(std::string_view list, std::string_view token);  // split at white space
std::string valid_utf8_or_replaced(std::string_view bytes);

}  // namespace sorvel::exporting::preflight
