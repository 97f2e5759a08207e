// The writers behind story_block_xhtml, one per kind; `context` gives the book (its language and
// hyphenation exceptions) and the style in force.
#pragma once

#include <string>

#include "model/story/story.hpp"
#include "src/export/epub/node_markup.hpp"

namespace sorvel::exporting::story_blocks {

// Blocks of running text.
std::string epigraph_xhtml(const model::EpigraphBlock& block, MarkupContext& context);
std::string letter_xhtml(const model::LetterBlock& block, MarkupContext& context);
std::string diary_entry_xhtml(const model::DiaryEntryBlock& block, MarkupContext& context);
std::string flashback_xhtml(const model::FlashbackBlock& block, MarkupContext& context);
std::string dream_sequence_xhtml(const model::DreamSequenceBlock& block, MarkupContext& context);
std::string excerpt_xhtml(const model::ExcerptBlock& block, MarkupContext& context);
std::string news_article_xhtml(const model::NewsArticleBlock& block, MarkupContext& context);
std::string redacted_xhtml(const model::RedactedBlock& block);
// A redacted stretch of that many characters: a bar of as many full blocks.
void push_redaction_segment(std::string& out, std::size_t characters);

// Blocks of lines and entries.
// `compact_css` is the block's compact spacing (compact_block_css), possibly empty.
std::string song_xhtml(const model::SongBlock& block, const std::string& compact_css);
std::string sign_xhtml(const model::SignBlock& block, const std::string& compact_css);
std::string timeline_xhtml(const model::TimelineBlock& block);
std::string code_block_xhtml(const model::CodeBlockNode& block);
// A code block's ` class="language-{language}"` and its language label paragraph; both empty
// without a language.
std::string code_language_class(const std::optional<std::string>& language);
std::string code_language_label(const std::optional<std::string>& language);
std::string stat_block_xhtml(const model::StatBlockNode& block);
std::string recipe_xhtml(const model::RecipeBlock& block, MarkupContext& context);

}  // namespace sorvel::exporting::story_blocks
