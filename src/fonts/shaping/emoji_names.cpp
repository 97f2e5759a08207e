#include "src/fonts/shaping/emoji_names.hpp"

namespace sorvel::fonts {

EmojiNameTable build_emoji_name_table(std::string_view text) {
  EmojiNameTable table;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (end != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos) continue;
    table.insert_or_assign(line.substr(0, tab), line.substr(tab + 1));
  }
  return table;
}

const EmojiNameTable& emoji_name_table() {
  static const EmojiNameTable table = build_emoji_name_table(embedded_emoji_list);
  return table;
}

}  // namespace sorvel::fonts
