/*
 * Scans the leading blocks for title-styled paragraphs, then walks the same range again to join
 * their texts into fields and erase them from the caller's vector. Until the scan has met a
 * non-blank author or date nothing is changed, so each early return leaves the blocks as they
 * came.
 */
#include "src/import/assembly/title_block.hpp"

#include "src/import/assembly/heading_classify.hpp"
#include "src/import/assembly/imported_nodes.hpp"

namespace sorvel::importers {
namespace {

bool is_title_block_style(const std::optional<std::string>& style) {
  return style == "Title" || style == "Subtitle" || style == "Author" || style == "Date" ||
         style == "Abstract";
}

void add(std::optional<std::string>& field, const std::string& text, const char* separator) {
  // Two Author paragraphs "Ann" and "Bo" become "Ann, Bo".
  field = field ? *field + separator + text : text;
}

}  // namespace

TitleBlock take_title_block(std::vector<ImportedBlock>& blocks) {
  std::size_t end = 0;
  bool names_author_or_date = false;
  for (; end < blocks.size(); ++end) {
    const auto* p = std::get_if<ImportedParagraph>(&blocks[end]);
    // A note or a picture in it is text of the author's to keep: no title block then.
    if (!p || has_note_reference(*p) || !p->image_refs.empty()) return {};
    // Blank paragraphs of whatever style count towards the range, so those just after the title
    // block are erased with it.
    const bool blank = trimmed(p->text()).empty();
    if (!blank && !is_title_block_style(p->style_id)) break;
    if (!blank && (p->style_id == "Author" || p->style_id == "Date")) names_author_or_date = true;
  }
  TitleBlock found;
  if (!names_author_or_date) return found;
  for (std::size_t i = 0; i < end; ++i) {
    const auto& p = std::get<ImportedParagraph>(blocks[i]);
    const std::string text = trimmed(p.text());
    if (text.empty()) continue;
    // A date has no field: its text goes with the erased range.
    if (p.style_id == "Title") add(found.title, text, " ");
    if (p.style_id == "Subtitle") add(found.subtitle, text, " ");
    if (p.style_id == "Author") add(found.author, text, ", ");
    if (p.style_id == "Abstract") add(found.abstract, text, "\n\n");
  }
  blocks.erase(blocks.begin(), blocks.begin() + static_cast<std::ptrdiff_t>(end));
  return found;
}

}  // namespace sorvel::importers
