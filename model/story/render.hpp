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

// The lines of a styled block's text parts, as both renderings above give them: one per text part
// (the bare text of its runs), a figure's caption, date and annotation when present, and nothing
// for a break or for answer lines.
std::vector<std::string> story_text_part_lines(const std::vector<StoryTextPart>& parts);

// The block as Markdown, ending with its own blank line (most kinds). Characters that Markdown
// would read as syntax are escaped, so that a CommonMark reader gives back the author's text.
std::string story_block_markdown(const ContentNode& node, std::string_view language);

// One run in Markdown as it is written: its text untouched, then from the inside out between
// "**" (bold), "*" (italic), "~~" (strikethrough) and "`" (code); other marks are dropped. The
// block writer above passes each run's text through its escaping first and calls this for the
// delimiters, so one run never carries its own escaping.
std::string text_run_markdown(const TextRun& run);

}  // namespace sorvel::model
