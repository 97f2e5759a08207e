#include "model/story/list_item_lines.hpp"

namespace sorvel::model {

std::string list_item_line_of_text(std::string_view list_style, std::size_t index, std::string_view text) {
  const bool numbered = list_style == "numbered" || list_style == "ordered";
  return (numbered ? std::to_string(index + 1) + ". " : std::string("- ")) + std::string(text) + "\n";
}

std::string list_item_line(std::string_view list_style, std::size_t index, const std::vector<TextRun>& runs) {
  std::string text;
  for (const TextRun& run : runs) text += run.text;
  return list_item_line_of_text(list_style, index, text);
}

std::string nested_list_item_line(std::string_view list_style, std::size_t index, const std::vector<TextRun>& runs) {
  return "  " + list_item_line(list_style, index, runs);
}

}  // namespace sorvel::model
