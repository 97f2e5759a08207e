// The content documents of the preflight: well-formedness, links and pictures that must lead
// into the archive, fragments that should find their id, and the alt texts an accessibility
// claim promises.
#include "json/utf8/ascii_case.hpp"
#include "model/story/utf.hpp"
#include "src/export/checks/preflight_stages.hpp"

namespace sorvel::exporting::preflight {
namespace {

using archive::XmlEvent;
using archive::XmlEventKind;
using archive::XmlNext;

// The value is kept as written in the document, apart from unescaping, because the finding quotes
// it to the author; is_image picks the rule and the wording.
struct Reference {
  std::string value;
  bool is_image = false;
};

// A value with a scheme ("https:", "mailto:", "data:") leaves the archive and is not followed.
bool has_scheme(std::string_view value) {
  const auto colon = value.find(':');
  if (colon == std::string_view::npos) return false;
  // A colon after a slash, question mark or hash belongs to a path, query or fragment: "mailto:x"
  // has a scheme, while "notes.xhtml#a:b" has none and is followed.
  return colon == 0 || value.substr(0, colon).find_first_of("/?#") == std::string_view::npos;
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  return json::ascii_lower(a) == json::ascii_lower(b);
}

}  // namespace

// References are collected during the parse and judged only after it succeeds, so a malformed
// document gives one finding instead of a list drawn from its readable part.
void check_content_documents(PreflightRun& run, const ArchiveInventory& inventory) {
  for (const auto& [name, text] : inventory.documents) {
    std::vector<Reference> references;
    auto read = archive::read_xml_events(text, [&](const XmlEvent& event) {
      if (event.kind != XmlEventKind::StartElement) return XmlNext::Continue;
      // In the tag's own order; a value that cannot be unescaped is dropped.
      const bool image = archive::local_name(event.name) == "img";
      for (const auto& a : *event.attributes) {
        const bool is_src = image && a.name == "src";
        // An href counts on any element, which takes in stylesheet links as well as anchors; src
        // counts only on an img.
        if (a.name != "href" && !is_src) continue;
        if (auto value = attribute_value(event, a.name)) references.push_back({std::move(*value), is_src});
      }
      return XmlNext::Continue;
    }, preflight_xml_options());
    if (!read) {
      run.add("xhtml-well-formed", PreflightSeverity::error, "Document is not well-formed XML: " + read.error(),
              name);
      continue;
    }
    const std::string directory = directory_of(name);
    for (const auto& reference : references) {
      if (has_scheme(reference.value)) continue;
      // The split comes before percent-decoding, so an encoded "%23" in a file name is not
      // mistaken for the start of a fragment. Without a hash, the path is the whole value.
      const auto hash = reference.value.find('#');
      const std::string_view value(reference.value);
      const std::string_view path = value.substr(0, hash);
      const std::string_view fragment = hash == std::string::npos ? std::string_view() : value.substr(hash + 1);
      // A bare "#note1" has an empty path and so points into the document that holds it.
      const std::string resolved = path.empty() ? name : resolve_archive_path(directory, percent_decode(path));
      if (!inventory.names.count(resolved)) {
        run.add(reference.is_image ? "img-src-missing" : "href-target-missing", PreflightSeverity::error,
                std::string(reference.is_image ? "Image" : "Link target") + " '" + reference.value +
                    "' does not resolve to a file in the archive",
                name);
        continue;
      }
      if (fragment.empty()) continue;
      const auto target = inventory.documents.find(resolved);
      // Only .xhtml and .html entries with valid UTF-8 have their text in the inventory; a
      // fragment into anything else, such as an SVG file, is not judged.
      if (target == inventory.documents.end()) continue;
      // The target's raw text is searched, so it need not have been parsed. The closing quote
      // matters: without it, "note1" would also be found in id="note10".
      const std::string quoted_double = "id=\"" + std::string(fragment) + "\"";
      const std::string quoted_single = "id='" + std::string(fragment) + "'";
      if (target->second.find(quoted_double) == std::string::npos &&
          target->second.find(quoted_single) == std::string::npos)
        run.add("href-fragment-missing", PreflightSeverity::warning,
                "Link fragment '#" + std::string(fragment) + "' has no matching id in '" + resolved + "'", name);
    }
  }
}

void check_accessibility(PreflightRun& run, const PackageDocument& package, const ArchiveInventory& inventory) {
  // The rules below hold a book to its own claim, so one that makes no claim gets no findings from
  // this stage.
  if (!package.declares_accessibility) return;
  if (!package.language || model::utf::trim(*package.language).empty())
    run.add("a11y-overclaim", PreflightSeverity::error,
            "The OPF declares EPUB Accessibility conformance (dcterms:conformsTo) but dc:language is missing or empty",
            package.path);
  for (const auto& [name, text] : inventory.documents) {
    // Counted per document to give one finding with a total. The parse result is ignored: in a
    // document that breaks off, the images before the break still count.
    std::size_t unlabelled = 0;
    (void)archive::read_xml_events(text, [&](const XmlEvent& event) {
      if (event.kind != XmlEventKind::StartElement || archive::local_name(event.name) != "img") return XmlNext::Continue;
      const auto role = attribute_value(event, "role");
      const auto hidden = attribute_value(event, "aria-hidden");
      const auto alt = attribute_value(event, "alt");
      auto is = [](const std::optional<std::string>& value, std::string_view word) {
        return value && equals_ignoring_ascii_case(model::utf::trim(*value), word);
      };
      const bool decorative = is(role, "presentation") || is(role, "none") || is(hidden, "true");
      // A missing, blank or undecodable alt counts the same, unless the image is marked
      // decorative. An img with role="None" and alt="" passes; one with only alt=" " is counted.
      if (!decorative && !(alt && !model::utf::trim(*alt).empty())) ++unlabelled;
      return XmlNext::Continue;
    }, preflight_xml_options());
    if (unlabelled > 0)
      run.add("a11y-overclaim", PreflightSeverity::error,
              "The OPF declares EPUB Accessibility conformance (dcterms:conformsTo) but " + std::to_string(unlabelled) +
                  " image(s) in this document have no alt text",
              name);
  }
  if (!package.has_accessibility_summary)
    run.add("a11y-summary-missing", PreflightSeverity::warning,
            "dcterms:conformsTo declares EPUB Accessibility conformance but there is no schema:accessibilitySummary "
            "describing the publication's accessibility",
            package.path);
}

}  // namespace sorvel::exporting::preflight
