/*
 * Swaps each chapter's content for the rewriter's result, with one image map shared by all.
 */
#include "src/export/epub/text/emoji_pages.hpp"

namespace sorvel::exporting {

Result<void> emojify_documents(std::vector<ChapterDocument>& documents, bool mono,
                               fonts::EmojiImageMap& images, const EmojiPageRewriter& rewrite) {
  for (ChapterDocument& document : documents) {
    auto shown = rewrite(document.content, mono, images);
    if (!shown) return std::move(shown).take_error();
    // Assigned only on success, so a failing page keeps its old content.
    document.content = std::move(*shown);
  }
  return {};
}

}  // namespace sorvel::exporting
