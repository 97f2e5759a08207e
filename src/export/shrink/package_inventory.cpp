/*
 * Sorts the files of a book into package documents, markup, stylesheets and opaque data, which
 * decides how a rewrite treats them. read_package_inventory gathers the package documents first,
 * by the .opf ending and from the container, then reads each manifest, and last gives the files no
 * manifest mentioned a kind by name. The manifest step relies on the set of package documents
 * being complete, so the order matters. All steps fill one PackageInventory, and the first error
 * ends the work and discards it.
 */
#include "src/export/shrink/package_inventory.hpp"

#include <optional>

#include "json/utf8/ascii_case.hpp"
#include "src/export/checks/preflight_stages.hpp"
#include "src/export/shrink/package_url.hpp"

namespace sorvel::exporting::shrink {
namespace {

class ElementCollector : public XmlStreamHandler {
 public:
  std::vector<XmlElementRecord> elements;

  Result<void> on_start(std::string_view name, const TagAttributes& attributes, bool) override {
    elements.push_back({std::string(tag_local_name(name)), attributes});
    return {};
  }
};

// The result points into the element's own attribute list, so it is valid only while the record
// lives unchanged. Null means absent, which the callers keep apart from an empty value.
const std::string* attribute(const XmlElementRecord& element, std::string_view name) {
  for (const auto& [key, value] : element.attributes)
    if (key == name) return &value;
  return nullptr;
}

bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// An empty result makes read_manifest refuse the book, so a type belongs here only once its
// references can be rewritten or it needs no scan. The match is exact: "text/css; charset=utf-8"
// is not text/css.
std::optional<ResourceKind> kind_of_media_type(std::string_view type) {
  if (type == "application/xhtml+xml" || type == "image/svg+xml" || type == "application/x-dtbncx+xml")
    return ResourceKind::markup;
  if (type == "text/css") return ResourceKind::stylesheet;
  if (type == "image/png" || type == "image/gif" || type == "image/jpeg" || type == "image/webp" ||
      type == "image/avif" || type == "text/plain" || type == "application/font-sfnt" ||
      type == "application/font-woff" || type == "application/vnd.ms-opentype" ||
      type == "application/vnd.ms-fontobject" || type.starts_with("font/") || type.starts_with("audio/") ||
      type.starts_with("video/"))
    return ResourceKind::opaque;
  if (type == "application/oebps-package+xml") return ResourceKind::package;
  return std::nullopt;
}

// A fallback for files without a manifest entry. Every ending in the list has four characters or
// more, so a shorter name cannot match. META-INF/container.xml counts as markup through .xml.
ResourceKind kind_of_name(std::string_view name) {
  if (name.size() < 4) return ResourceKind::opaque;
  const auto lower = json::ascii_lower(name);
  if (ends_with(lower, ".css")) return ResourceKind::stylesheet;
  for (const char* ending : {".xhtml", ".html", ".htm", ".xht", ".xml", ".ncx", ".svg"})
    if (ends_with(lower, ending)) return ResourceKind::markup;
  return ResourceKind::opaque;
}

Result<void> read_container(const std::string& container, const std::unordered_set<std::string>& names,
                            PackageInventory& inventory) {
  auto elements = read_xml_elements(container, "META-INF/container.xml");
  if (!elements) return std::move(elements).take_error();
  bool found = false;
  for (const auto& element : *elements) {
    if (element.local_name != "rootfile") continue;
    found = true;
    const auto* media_type = attribute(element, "media-type");
    if (!media_type || *media_type != "application/oebps-package+xml")
      return make_error("Unsupported EPUB rootfile type; original EPUB retained");
    const auto* full_path = attribute(element, "full-path");
    if (!full_path) return make_error("EPUB rootfile has no full-path");
    // Paths in the container count from the archive root. A base of one segment gives that,
    // because resolving drops the last segment: "OEBPS/book.opf" stays "OEBPS/book.opf".
    auto resolved = resolve_package_reference("container-root", *full_path);
    if (!resolved) return std::move(resolved).take_error();
    if (!*resolved) return make_error("An EPUB package document must be local");
    const auto& target = **resolved;
    if (target.url.query || target.url.fragment || !names.contains(target.path))
      return make_error("Invalid or missing EPUB package document");
    inventory.package_documents.insert(target.path);
  }
  if (!found) return make_error("EPUB container has no package document");
  return {};
}

Result<void> read_manifest(const std::string& package_path, const std::string& data, PackageInventory& inventory) {
  auto elements = read_xml_elements(data, package_path);
  if (!elements) return std::move(elements).take_error();
  for (const auto& element : *elements) {
    if (element.local_name != "item") continue;
    const auto* href = attribute(element, "href");
    if (!href) return make_error("Manifest item has no href");
    const auto* media_type = attribute(element, "media-type");
    if (!media_type) return make_error("Manifest item has no media type");
    const auto kind = kind_of_media_type(*media_type);
    if (!kind) return make_error("Unsupported manifest media type " + *media_type + "; original EPUB retained");
    auto resolved = resolve_package_reference(package_path, *href);
    if (!resolved) return std::move(resolved).take_error();
    // An empty optional means the item lies outside the book. Fonts, pictures and sound there can
    // be left alone, but remote markup or CSS could refer to images in ways that cannot be read
    // here.
    if (!*resolved) {
      if (*kind == ResourceKind::opaque) continue;
      return make_error("Remote content cannot safely be scanned for image references");
    }
    const auto& target = (*resolved)->path;
    // The same file may be listed twice, or by two package documents, provided the media type
    // agrees: a second image/png passes, image/png after image/jpeg does not. Whether the archive
    // holds the file is not asked here.
    const auto [known, inserted] = inventory.manifest_media_types.emplace(target, *media_type);
    if ((!inserted && known->second != *media_type) || inventory.package_documents.contains(target) ||
        *kind == ResourceKind::package)
      return make_error("Conflicting or nested package resource type: " + target);
    inventory.kinds[target] = *kind;
  }
  return {};
}

}  // namespace

Result<std::vector<XmlElementRecord>> read_xml_elements(std::string_view data, std::string_view name) {
  if (!is_utf8(data)) return make_error(std::string(name) + " is not UTF-8");
  ElementCollector collector;
  if (auto fault = stream_xml(data, collector)) {
    if (fault->from_reader) return make_error(std::string(name) + ": " + fault->message);
    return make_error(std::move(fault->message));
  }
  return std::move(collector.elements);
}

Result<PackageInventory> read_package_inventory(const std::vector<EpubEntry>& entries) {
  std::unordered_map<std::string, const EpubEntry*> by_name;
  std::unordered_set<std::string> names;
  for (const auto& entry : entries) {
    by_name.emplace(entry.name, &entry);
    names.insert(entry.name);
  }
  PackageInventory inventory;
  for (const auto& entry : entries)
    if (ends_with(json::ascii_lower(entry.name), ".opf")) inventory.package_documents.insert(entry.name);
  if (const auto container = by_name.find("META-INF/container.xml"); container != by_name.end())
    if (auto read = read_container(container->second->data, names, inventory); !read)
      return std::move(read).take_error();
  // read_manifest may add to kinds and manifest_media_types but not to package_documents, as an
  // insertion there could invalidate this loop's iterators.
  for (const auto& package_path : inventory.package_documents) {
    inventory.kinds[package_path] = ResourceKind::package;
    const auto found = by_name.find(package_path);
    if (found == by_name.end()) continue;
    if (auto read = read_manifest(package_path, found->second->data, inventory); !read)
      return std::move(read).take_error();
  }
  // Runs last so that a manifest's media type wins over the ending, and leaves every entry with a
  // kind, which rewrite_epub_package relies on when it calls at().
  for (const auto& entry : entries)
    if (!inventory.kinds.contains(entry.name)) inventory.kinds[entry.name] = kind_of_name(entry.name);
  return inventory;
}

}  // namespace sorvel::exporting::shrink
