// Text renderings of one story block for the text-based exporters.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "model/story/story.hpp"
#include "model/story/story_text.hpp"

namespace sorvel::model {

// The block as plain-text lines: its words and a few fixed English labels, marks dropped.
std::vector<std::string> story_block_plain_text(const ContentNode& node);

// The block as Markdown, ending with its own blank line (most kinds). The author's texts go in
// unescaped, so a Markdown character in them may change what a Markdown reader sees.
std::string story_block_markdown(const ContentNode& node, std::string_view language);

// As above, but the runs of paragraphs, list items and quotes as `exact_markdown_runs` writes
// them, so the manuscript reader gives their text and marks back exactly.
std::string story_block_markdown_exact(const ContentNode& node, std::string_view language);

// One run in Markdown: its text untouched, then from the inside out between "**" (bold), "*"
// (italic), "~~" (strikethrough) and "`" (code); other marks are dropped.
std::string text_run_markdown(const TextRun& run);

// The lines of a styled block's text parts, which both renderers share: a text part gives the
// plain text of its runs; a figure its caption, date and annotation, each when present; a break
// or a count of answer lines nothing.
std::vector<std::string> story_text_part_lines(const std::vector<StoryTextPart>& parts);

}  // namespace sorvel::model
