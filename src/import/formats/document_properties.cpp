/*
 * Picks the title, author and description out of a package's metadata part. A pointer names the
 * string that text is being gathered into, and it is null outside the wanted elements.
 */
#include "src/import/formats/document_properties.hpp"

#include "src/archive/xml_events.hpp"
#include "src/import/formats/epub_importer.hpp"
#include "src/persistence/projects/unicode_text.hpp"

namespace sorvel::importers {
namespace {

// Joins the words with single spaces, so line breaks inside a value vanish. Blank text gives
// nothing, which lets the callers fall back on another source.
std::optional<std::string> plain(const std::string& text) {
  std::string out;
  for (std::string_view word : persistence::split_on_unicode_space(text)) {
    if (!out.empty()) out += ' ';
    out += word;
  }
  if (out.empty()) return std::nullopt;
  return out;
}

}  // namespace

DocumentProperties read_document_properties(std::string_view xml) {
  std::string title, creator, initial_creator, description;
  std::string* gathering = nullptr;
  bool seen_title = false, seen_creator = false, seen_initial = false, seen_description = false;
  (void)archive::read_xml_events(
      xml,
      [&](const archive::XmlEvent& event) {
        if (event.kind == archive::XmlEventKind::StartElement) {
          // Leaves before the element is marked as seen, so a later one of the same name that has
          // text still counts.
          if (event.self_closing) return archive::XmlNext::Continue;
          const std::string_view name = archive::local_name(event.name);
          gathering = nullptr;
          if (name == "title" && !seen_title) gathering = &title, seen_title = true;
          else if (name == "creator" && !seen_creator) gathering = &creator, seen_creator = true;
          else if (name == "initial-creator" && !seen_initial) gathering = &initial_creator, seen_initial = true;
          else if (name == "description" && !seen_description) gathering = &description, seen_description = true;
        } else if (event.kind == archive::XmlEventKind::EndElement) {
          // Any end tag stops the gathering, so white space between elements is not picked up.
          gathering = nullptr;
        } else if (gathering) {
          // Appended, as the text of one element may come in several events.
          if (auto text = xml_event_text(event)) *gathering += *text;
        }
        return archive::XmlNext::Continue;
      },
      archive::lenient_part_options());
  // ODT names the last editor dc:creator and the one who wrote the document its initial creator.
  auto author = plain(initial_creator);
  if (!author) author = plain(creator);
  return DocumentProperties{plain(title), std::move(author), plain(description)};
}

}  // namespace sorvel::importers
