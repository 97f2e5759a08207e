/*
 * Picks the plain markup writer for a node by testing it for one story block type after another
 * and handing the typed block to the writer that matches. A node holds one alternative at a time,
 * so at most one test succeeds and the order of the tests does not affect the result.
 */
#include "src/export/epub/story_blocks/story_block_markup.hpp"

#include "src/export/epub/story_blocks/block_fragments.hpp"
#include "src/export/epub/story_blocks/block_writers.hpp"

namespace sorvel::exporting {

std::optional<std::string> story_block_xhtml(const model::ContentNode& node, MarkupContext& context) {
  using namespace story_blocks;
  if (auto* b = std::get_if<model::EpigraphBlock>(&node)) return epigraph_xhtml(*b, context);
  if (auto* b = std::get_if<model::LetterBlock>(&node)) return letter_xhtml(*b, context);
  if (auto* b = std::get_if<model::DiaryEntryBlock>(&node)) return diary_entry_xhtml(*b, context);
  if (auto* b = std::get_if<model::FlashbackBlock>(&node)) return flashback_xhtml(*b, context);
  if (auto* b = std::get_if<model::DreamSequenceBlock>(&node)) return dream_sequence_xhtml(*b, context);
  if (auto* b = std::get_if<model::ExcerptBlock>(&node)) return excerpt_xhtml(*b, context);
  // Songs and signs take CSS worked out from the whole node in place of the context, so the node
  // is passed as well as the typed block.
  if (auto* b = std::get_if<model::SongBlock>(&node)) return song_xhtml(*b, compact_block_css(node));
  if (auto* b = std::get_if<model::SignBlock>(&node)) return sign_xhtml(*b, compact_block_css(node));
  if (auto* b = std::get_if<model::TimelineBlock>(&node)) return timeline_xhtml(*b);
  if (auto* b = std::get_if<model::RedactedBlock>(&node)) return redacted_xhtml(*b);
  if (auto* b = std::get_if<model::CodeBlockNode>(&node)) return code_block_xhtml(*b);
  if (auto* b = std::get_if<model::StatBlockNode>(&node)) return stat_block_xhtml(*b);
  if (auto* b = std::get_if<model::RecipeBlock>(&node)) return recipe_xhtml(*b, context);
  if (auto* b = std::get_if<model::NewsArticleBlock>(&node)) return news_article_xhtml(*b, context);
  // Not a failure: it tells the caller that the node is of another kind, which an empty string
  // could not do clearly.
  return std::nullopt;
}

}  // namespace sorvel::exporting
