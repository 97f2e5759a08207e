#include "src/export/print/headings/long_word_breaks.hpp"

#include "model/story/utf.hpp"

namespace sorvel::print {

std::vector<std::string> break_long_lines(std::vector<std::string> lines, float column_mm,
                                          const std::function<float(std::string_view)>& width_mm) {
  std::vector<std::string> out;
  for (std::string& line : lines) {
    if (column_mm <= 0 || width_mm(line) <= column_mm) {
      out.push_back(std::move(line));
      continue;
    }
    const std::string_view text = line;
    std::size_t start = 0, i = 0;
    while (i < text.size()) {
      std::size_t after = i;
      model::utf::next(text, after);
      if (i > start && width_mm(text.substr(start, after - start)) > column_mm) {
        out.emplace_back(text.substr(start, i - start));
        start = i;
      }
      i = after;
    }
    if (start < text.size()) out.emplace_back(text.substr(start));
  }
  return out;
}

}  // namespace sorvel::print
