/*
 * Folds one paragraph into its table cell: text is appended and the flags are only ever raised, so
 * paragraphs may be added one after another.
 */
#include "src/import/assembly/paragraph_stream.hpp"

#include "src/import/assembly/heading_classify.hpp"

namespace sorvel::importers {

void add_paragraph_to_cell(const ImportedParagraph& paragraph, ImportedCell& cell) {
  std::string text = trimmed(paragraph.text());
  if (!text.empty()) cell.texts.push_back(std::move(text));
  for (const auto& run : paragraph.runs) {
    if (trimmed(run.text).empty()) continue;
    cell.has_text = true;
    if (!run.bold) cell.has_non_bold_text = true;
  }
}

}  // namespace sorvel::importers
