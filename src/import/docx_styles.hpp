// What the DOCX importer takes from the style sheet and the numbering part: which paragraph
// styles are headings (by their names, so that localised style ids such as "berschrift1" are
// known too), and which lists are bulleted.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace sorvel::importers {

// Paragraph style id -> the heading id it stands for ("Title", "Subtitle", "Heading1" to
// "Heading9"), for styles named "Title", "Subtitle" or "heading N" in any letter case.
std::map<std::string, std::string> read_docx_heading_styles(std::string_view styles_xml);

// Numbering id -> whether its first level is a bullet list.
std::map<std::string, bool> read_docx_bullet_lists(std::string_view numbering_xml);

}  // namespace sorvel::importers
