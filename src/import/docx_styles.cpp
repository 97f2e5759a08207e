/*
 * Reads headings and bullet lists out of two XML parts, each in one pass over the start tags. The
 * id of the element last opened is kept outside the callback, so that a child element met later
 * can be filed under it. The reader's result is ignored, so a damaged part leaves what was
 * gathered up to that point.
 */
#include "src/import/docx_styles.hpp"

#include <optional>

#include "src/archive/xml_events.hpp"
#include "src/import/heading_classify.hpp"

namespace sorvel::importers {
namespace {

using archive::XmlEvent;
using archive::XmlEventKind;
using archive::XmlNext;


}  // namespace

std::map<std::string, std::string> read_docx_heading_styles(std::string_view styles_xml) {
  std::map<std::string, std::string> headings;
  std::optional<std::string> style_id;
  (void)archive::read_xml_events(styles_xml, [&](const XmlEvent& e) {
    if (e.kind != XmlEventKind::StartElement) return XmlNext::Continue;
    const std::string_view name = archive::local_name(e.name);
    if (name == "style") {
      // A style without an id clears the last one, so its name is not filed under the style before
      // it.
      style_id = archive::attribute_by_local_name(e, "styleId");
    } else if (name == "name" && style_id) {
      const std::string style_name = lower_ascii(archive::attribute_by_local_name(e, "val").value_or(""));
      // "heading 3" has 9 characters with the digit at index 8 and gives "Heading3"; "heading 10"
      // is one too long and is left out.
      if (style_name == "title") headings[*style_id] = "Title";
      else if (style_name == "subtitle") headings[*style_id] = "Subtitle";
      else if (style_name.size() == 9 && style_name.rfind("heading ", 0) == 0 && style_name[8] >= '1' &&
               style_name[8] <= '9')
        headings[*style_id] = std::string("Heading") + style_name[8];
    }
    return XmlNext::Continue;
  });
  return headings;
}

std::map<std::string, bool> read_docx_bullet_lists(std::string_view numbering_xml) {
  std::map<std::string, bool> abstract_bullets;
  std::map<std::string, std::string> num_to_abstract;
  std::optional<std::string> abstract_id, num_id, level;
  (void)archive::read_xml_events(numbering_xml, [&](const XmlEvent& e) {
    if (e.kind != XmlEventKind::StartElement) return XmlNext::Continue;
    const std::string_view name = archive::local_name(e.name);
    if (name == "abstractNum") {
      abstract_id = archive::attribute_by_local_name(e, "abstractNumId");
    } else if (name == "lvl") {
      // Compared as text: only level "0" decides whether the list is bulleted.
      level = archive::attribute_by_local_name(e, "ilvl");
    } else if (name == "numFmt" && abstract_id && level == "0") {
      abstract_bullets[*abstract_id] = archive::attribute_by_local_name(e, "val") == "bullet";
    } else if (name == "num") {
      num_id = archive::attribute_by_local_name(e, "numId");
    } else if (name == "abstractNumId" && num_id) {
      num_to_abstract[*num_id] = archive::attribute_by_local_name(e, "val").value_or("");
    }
    return XmlNext::Continue;
  });
  // Joined after the pass, so the order of the elements in the part does not matter. A list whose
  // abstract numbering is not found counts as not bulleted.
  std::map<std::string, bool> bullets;
  for (const auto& [num, abstract] : num_to_abstract) {
    auto found = abstract_bullets.find(abstract);
    bullets[num] = found != abstract_bullets.end() && found->second;
  }
  return bullets;
}

}  // namespace sorvel::importers
