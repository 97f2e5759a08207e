/*
 * Renders one section by itself, as exact Markdown to be read back or as a complete RTF document.
 */
#include "src/export/manuscript/section_text.hpp"

#include "src/export/manuscript/manuscripts.hpp"
#include "src/export/manuscript/rtf_sections.hpp"

namespace sorvel::exporting {

std::string render_section_text(const model::Section& section, std::string_view language,
                                SectionTextFormat format) {
  std::string out;
  if (format == SectionTextFormat::markdown) {
    write_sections_markdown(section, language, out, true);
    return out;
  }
  out = kRtfDocumentHeader;
  // The writer appends, so the header must be in place first; the brace closes the document.
  write_sections_rtf(section, out, language);
  return out + "}";
}

}  // namespace sorvel::exporting
