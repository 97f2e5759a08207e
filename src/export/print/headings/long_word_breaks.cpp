/*
 * Cuts greedily: a piece grows cluster by cluster until one more would pass the column, measuring
 * the whole candidate each time.
 */
#include "src/export/print/headings/long_word_breaks.hpp"

#include "model/story/utf.hpp"
#include "src/domain/layout/hyphenation/unicode_text.hpp"

namespace sorvel::print {

std::vector<std::string> break_long_lines(std::vector<std::string> lines, float column_mm,
                                          const std::function<float(std::string_view)>& width_mm) {
  std::vector<std::string> out;
  for (std::string& line : lines) {
    // A column of zero or less turns breaking off.
    if (column_mm <= 0 || width_mm(line) <= column_mm) {
      out.push_back(std::move(line));
      continue;
    }
    const std::string_view text = line;
    // Cuts fall only between extended grapheme clusters: a letter keeps its accents, a flag its
    // two regional indicators.
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < text.size();) {
      model::utf::next(text, i);
      if (i < text.size()) offsets.push_back(i);
    }
    offsets = domain::cluster_boundaries_only(text, std::move(offsets));
    // The text's end closes the last cluster, so that it is measured too.
    offsets.push_back(text.size());
    std::size_t start = 0, cluster_start = 0;
    for (std::size_t end : offsets) {
      // The first test keeps one cluster in every piece, however wide. With 4 mm clusters and a 10
      // mm column, the third reaches 12 mm, so the piece ends after two.
      if (cluster_start > start && width_mm(text.substr(start, end - start)) > column_mm) {
        out.emplace_back(text.substr(start, cluster_start - start));
        start = cluster_start;
      }
      cluster_start = end;
    }
    if (start < text.size()) out.emplace_back(text.substr(start));
  }
  return out;
}

}  // namespace sorvel::print
