/*
 * Appends items as JSON to the end of the caller's string, the array writer calling the object
 * writer per item, so text already there stays.
 */
#include "src/commands/writing/pages/writing_page_item.hpp"

#include "json/text.hpp"

namespace sorvel::commands {

void write_writing_page_item_json(const WritingPageItem& item, std::string& out) {
  out += "{\"id\":";
  json::append_quoted(out, item.id);
  // Each key brings its own leading comma, which relies on the id being written first.
  const std::pair<const char*, double> numbers[] = {
      {",\"x\":", item.x}, {",\"y\":", item.y}, {",\"width\":", item.width}, {",\"height\":", item.height}};
  for (const auto& [key, number] : numbers) {
    out += key;
    json::append_f64(out, number);
  }
  out += '}';
}

void write_writing_page_items_json(const std::vector<WritingPageItem>& items, std::string& out) {
  out += '[';
  for (std::size_t i = 0; i < items.size(); ++i) {
    // No comma before the first item, so an empty list gives "[]".
    if (i) out += ',';
    write_writing_page_item_json(items[i], out);
  }
  out += ']';
}

}  // namespace sorvel::commands
