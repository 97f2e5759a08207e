/*
 * Builds list lines from an item's run texts, dropping their marks; the nested form only indents
 * the flat one.
 */
#include "model/story/list_item_lines.hpp"

namespace sorvel::model {

std::string list_item_line(std::string_view list_style, std::size_t index, const std::vector<TextRun>& runs) {
  const bool numbered = list_style == "numbered" || list_style == "ordered";
  // Index 0 gives "1. "; any unrecognized style gets the dash.
  std::string line = numbered ? std::to_string(index + 1) + ". " : std::string("- ");
  for (const TextRun& run : runs) line += run.text;
  return line + "\n";
}

std::string nested_list_item_line(std::string_view list_style, std::size_t index, const std::vector<TextRun>& runs) {
  return "  " + list_item_line(list_style, index, runs);
}

}  // namespace sorvel::model
