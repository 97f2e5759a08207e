#include "src/import/assembly/figure_captions.hpp"

#include "src/import/assembly/heading_classify.hpp"

namespace sorvel::importers {
namespace {

bool is_table_caption(const ImportedParagraph& p) { return p.style_id == "TableCaption"; }

// The block before a caption that can still take it.
std::optional<std::string>* free_caption_before(std::vector<ImportedBlock>& kept) {
  if (kept.empty()) return nullptr;
  if (auto* table = std::get_if<ImportedTable>(&kept.back()))
    return table->caption ? nullptr : &table->caption;
  auto& previous = std::get<ImportedParagraph>(kept.back());
  if (previous.image_refs.empty() || previous.picture_caption) return nullptr;
  return &previous.picture_caption;
}

}  // namespace

bool is_caption_paragraph(const ImportedParagraph& p) {
  return p.style_id == "Caption" || p.style_id == "ImageCaption" || p.style_id == "TableCaption";
}

void attach_captions(std::vector<ImportedBlock>& blocks) {
  std::vector<ImportedBlock> kept;
  kept.reserve(blocks.size());
  // The caption paragraph last kept, when it waits for a table right after it.
  std::optional<std::string> waiting;
  for (auto& block : blocks) {
    if (auto* table = std::get_if<ImportedTable>(&block)) {
      if (waiting && !table->caption) {
        kept.pop_back();
        table->caption = std::move(waiting);
      }
      waiting.reset();
      kept.push_back(std::move(block));
      continue;
    }
    auto& p = std::get<ImportedParagraph>(block);
    if (waiting && !p.image_refs.empty() && !p.picture_caption) {
      kept.pop_back();
      p.picture_caption = std::move(waiting);
    }
    waiting.reset();
    const std::string text = trimmed(p.text());
    if (is_caption_paragraph(p) && !text.empty() && p.image_refs.empty()) {
      if (auto* before = is_table_caption(p) ? nullptr : free_caption_before(kept)) {
        *before = text;
        continue;
      }
      waiting = text;
    }
    kept.push_back(std::move(block));
  }
  blocks = std::move(kept);
}

}  // namespace sorvel::importers
