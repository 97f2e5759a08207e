/*
 * Wraps each plain text in its own paragraph and escapes it on the way, so callers pass the text
 * raw.
 */
#include "src/export/docx/docx_normal_texts.hpp"

#include "src/export/docx/docx_package.hpp"

namespace sorvel::exporting {

std::string docx_normal_paragraph(std::string_view text) {
  return "<w:p><w:pPr><w:pStyle w:val=\"Normal\"/></w:pPr><w:r><w:t xml:space=\"preserve\">" +
         escape_xml_attr(text) + "</w:t></w:r></w:p>\n";
}

std::string texts_docx_normal(const std::vector<std::string>& texts) {
  std::string out;
  for (const std::string& text : texts) out += docx_normal_paragraph(text);
  return out;
}

std::string optional_texts_docx_normal(const std::array<const model::OptionalText*, 4>& texts) {
  std::string out;
  // The test is on the optional, not on the pointer, so all four pointers must be non-null; an
  // absent text adds nothing.
  for (const model::OptionalText* text : texts)
    if (*text) out += docx_normal_paragraph(**text);
  return out;
}

}  // namespace sorvel::exporting
