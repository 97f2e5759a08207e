/*
 * Builds list and verse lines by plain concatenation, so a line feed inside a run's text passes
 * through and what follows it gets no indent.
 */
#include "src/export/common/sections/plain_text_blocks.hpp"

namespace sorvel::exporting {

std::string plain_text_list_item(const model::ListBlock& list, std::size_t number,
                                 const std::vector<model::TextRun>& runs) {
  std::string text;
  for (const model::TextRun& run : runs) text += run.text;
  const bool numbered = list.list_type == "numbered" || list.list_type == "ordered";
  return "  " + (numbered ? std::to_string(number) + ". " : std::string("- ")) + text + "\n";
}

std::string plain_text_list_lines(const model::ListBlock& list, std::size_t first_number) {
  std::string out;
  // With `first_number` 3 a numbered list reads 3., 4., 5.; a bulleted one ignores the count.
  for (std::size_t i = 0; i < list.items.size(); ++i)
    out += plain_text_list_item(list, first_number + i, list.items[i].runs);
  return out;
}

std::string indented_verse_lines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += "  " + line + "\n";
  return out;
}

}  // namespace sorvel::exporting
