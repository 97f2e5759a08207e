// The package document (OPF): manifest, spine, navigation document and Dublin Core metadata,
// with what the accessibility and retailer rules need from the same reading.
#include <set>

#include "json/utf8/ascii_case.hpp"
#include "model/story/utf.hpp"
#include "src/export/checks/preflight_stages.hpp"

namespace sorvel::exporting::preflight {
namespace {

using archive::XmlEvent;
using archive::XmlEventKind;
using archive::XmlNext;

// Says where the text being read will go. Title, language and identifier are stored as text,
// summary and conformance only set a flag, and with none the text is ignored.
enum class Capture { none, title, language, identifier, summary, conformance };

// The first non-empty value wins: titles "", "A" and "B" leave "A". An unset field means the
// element never appeared, an empty one that it appeared without text. Any element name other than
// language or title lands in the identifier, so callers must pass only those three.
void record_metadata_text(PackageDocument& package, std::string_view element, std::string text) {
  std::optional<std::string>& field = element == "language" ? package.language
                                      : element == "title"  ? package.title
                                                            : package.identifier;
  if (!text.empty()) {
    if (!field || field->empty()) field = std::move(text);
  } else if (!field) {
    field = std::string();
  }
}

// Compares exactly, so the caller has to lower the type first.
bool is_core_image_type(std::string_view lowered) {
  return lowered == "image/png" || lowered == "image/gif" || lowered == "image/jpeg" || lowered == "image/webp" ||
         lowered == "image/svg+xml";
}

}  // namespace

std::optional<PackageDocument> read_package_document(PreflightRun& run, const std::string& path) {
  const auto text = run.read_entry_text(path);
  if (!text) return std::nullopt;
  PackageDocument package;
  package.path = path;
  package.directory = directory_of(path);
  // The events arrive as a flat stream without their parents, so these flags remember the
  // enclosing section. They keep a title or item outside its proper section from being recorded.
  bool in_metadata = false, in_manifest = false, in_spine = false;
  Capture capture = Capture::none;
  std::string captured_element;
  std::string buffer;

  auto read = archive::read_xml_events(*text, [&](const XmlEvent& event) {
    switch (event.kind) {
      case XmlEventKind::StartElement: {
        // The prefix is dropped, so dc:title and title are treated alike.
        const std::string_view name = archive::local_name(event.name);
        if (name == "metadata" || name == "manifest" || name == "spine") {
          // A self-closing section never sets its flag: the end branch leaves early for such tags,
          // and the flag would stay on for the rest of the document.
          if (!event.self_closing) (name == "metadata" ? in_metadata : name == "manifest" ? in_manifest : in_spine) = true;
        } else if (name == "item" && in_manifest) {
          package.manifest.push_back({attribute_value(event, "id").value_or(""), attribute_value(event, "href").value_or(""),
                                      attribute_value(event, "properties").value_or(""),
                                      attribute_value(event, "media-type").value_or("")});
        } else if (name == "itemref" && in_spine) {
          // An itemref without an idref is left out, whereas a manifest item is kept with empty
          // strings for the attributes it lacks.
          if (auto idref = attribute_value(event, "idref")) package.spine.push_back(*idref);
        } else if ((name == "title" || name == "language" || name == "identifier") && in_metadata) {
          // Recorded at once as present but empty, since no end event will do it.
          if (event.self_closing) {
            record_metadata_text(package, name, "");
          } else {
            capture = name == "title"      ? Capture::title
                      : name == "language" ? Capture::language
                                           : Capture::identifier;
            // An owned copy, because the value is needed at the end tag, after this event is gone.
            captured_element = std::string(name);
            buffer.clear();
          }
        } else if (name == "meta" && in_metadata) {
          if (attribute_value(event, "name") == std::optional<std::string>("cover")) package.cover_meta = attribute_value(event, "content");
          const auto property = attribute_value(event, "property");
          // The presence of this property is enough, so a self-closing tag counts. The two
          // captures below need an end tag to finish them and therefore refuse one.
          if (property == std::optional<std::string>("ibooks:specified-fonts")) {
            package.specified_fonts = true;
          } else if (!event.self_closing && property == std::optional<std::string>("schema:accessibilitySummary")) {
            capture = Capture::summary;
            buffer.clear();
          } else if (!event.self_closing && property == std::optional<std::string>("dcterms:conformsTo")) {
            capture = Capture::conformance;
            buffer.clear();
          }
        }
        break;
      }
      case XmlEventKind::Text:
      case XmlEventKind::EntityReference:
        // One value can come in several pieces: "Salt &amp; Sea" is text, a reference and text
        // again, joined here before anything is judged. A piece that cannot be converted is
        // dropped.
        if (capture != Capture::none)
          if (auto piece = archive::xml_text_to_string(event)) buffer += *piece;
        break;
      case XmlEventKind::EndElement: {
        // An empty-element tag has no end tag of its own.
        if (event.self_closing) break;
        const std::string_view name = archive::local_name(event.name);
        if (name == "metadata") in_metadata = false;
        if (name == "manifest") in_manifest = false;
        if (name == "spine") in_spine = false;
        if (capture != Capture::none) {
          // Trimmed before it is judged, so an element holding only line breaks and indentation
          // counts as empty.
          std::string value(model::utf::trim(buffer));
          if (capture == Capture::summary) {
            if (!value.empty()) package.has_accessibility_summary = true;
          } else if (capture == Capture::conformance) {
            // A conformance statement goes on to name a version and level, so the phrase is looked
            // for inside it. Once set, the flag is not cleared by a later statement of another
            // kind.
            if (value.find("EPUB Accessibility") != std::string::npos) package.declares_accessibility = true;
          } else {
            record_metadata_text(package, captured_element, std::move(value));
          }
          // Without the reset, the white space and text after this element would go on filling the
          // buffer.
          capture = Capture::none;
        }
        break;
      }
    }
    return XmlNext::Continue;
  }, preflight_xml_options());
  // What was gathered before the error is thrown away, so the later checks do not report items as
  // missing merely because the reading stopped early.
  if (!read) {
    run.add("opf-parse", PreflightSeverity::error, "Package document (OPF) is not well-formed XML", path);
    return std::nullopt;
  }
  return package;
}

// Works from the gathered package alone, without reading the document again; each finding has the
// package document as its location.
void check_package_document(PreflightRun& run, const PackageDocument& package, const ArchiveInventory& inventory) {
  const auto add = [&](std::string rule, PreflightSeverity severity, std::string message) {
    run.add(std::move(rule), severity, std::move(message), package.path);
  };
  std::set<std::string> seen, reported;
  for (const auto& item : package.manifest) {
    // The second set limits each id to one finding: for "a", "a", "a" the second reports it, and
    // the third finds it already reported.
    if (!seen.insert(item.id).second && reported.insert(item.id).second)
      add("manifest-id-duplicate", PreflightSeverity::error, "Manifest id '" + item.id + "' is declared more than once");
  }
  for (const auto& item : package.manifest) {
    if (item.media_type.empty()) continue;
    // Media types ignore case, so "image/PNG" passes as a core type; the message still quotes the
    // manifest's own spelling.
    const std::string lowered = json::ascii_lower(item.media_type);
    if (lowered.rfind("image/", 0) == 0 && !is_core_image_type(lowered))
      add("image-not-core-media-type", PreflightSeverity::warning,
          "'" + item.href + "' is a " + item.media_type +
              " image. Reading systems are only required to display JPEG, PNG, GIF, SVG and WebP, and most will "
              "show nothing here \u2014 save it as PNG (for a map or line art) or JPEG (for a photograph) and "
              "re-import it. The print PDF is unaffected.");
  }
  for (const auto& item : package.manifest) {
    // An href is relative to the package document, while the inventory holds names from the
    // archive root. The message gives both forms, since they differ when the package sits in a
    // folder.
    const std::string resolved = resolve_href(package.directory, item.href);
    if (!inventory.names.count(resolved))
      add("manifest-resource-missing", PreflightSeverity::error,
          "Manifest item '" + item.id + "' points to '" + item.href + "' (" + resolved +
              "), which is not in the archive");
  }
  std::set<std::string> ids;
  // All ids are gathered before the spine is looked at, so an itemref may name any item regardless
  // of manifest order.
  for (const auto& item : package.manifest) ids.insert(item.id);
  for (const auto& idref : package.spine)
    if (!ids.count(idref))
      add("spine-idref-missing", PreflightSeverity::error, "Spine idref '" + idref + "' has no matching manifest item");
  std::size_t navs = 0;
  // The properties are a list separated by white space and compared by whole words: "scripted nav"
  // counts, "navigation" does not.
  for (const auto& item : package.manifest)
    if (has_token(item.properties, "nav")) ++navs;
  if (navs == 0)
    add("nav-missing", PreflightSeverity::error,
        "No navigation document (manifest item with properties=\"nav\") declared");
  else if (navs > 1)
    add("nav-multiple", PreflightSeverity::error,
        "Exactly one navigation document is allowed, found " + std::to_string(navs));
  if (!package.title || package.title->empty())
    add("metadata-title", PreflightSeverity::error, "dc:title is missing or empty");
  // Only a language that is present is judged by its shape, so a missing one gives the error below
  // and not the warning as well.
  if (package.language && !package.language->empty()) {
    if (!looks_like_bcp47(*package.language))
      add("metadata-language-bcp47", PreflightSeverity::warning,
          "dc:language '" + *package.language +
              "' does not look like a BCP 47 language tag (e.g. 'en' or 'en-US')");
  } else {
    add("metadata-language", PreflightSeverity::error, "dc:language is missing or empty");
  }
  if (!package.identifier || package.identifier->empty())
    add("metadata-identifier", PreflightSeverity::error, "dc:identifier is missing");
}

}  // namespace sorvel::exporting::preflight
