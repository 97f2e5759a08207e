// Which text runs of a block the apparatus looks at.
#pragma once

#include <functional>

#include "model/story/story.hpp"

namespace sorvel::domain::apparatus {

// The runs the exports render citations in, changeable in place: paragraphs, block quotes,
// written notes, social posts, epigraphs, letters, diary entries, flashbacks, dream sequences,
// excerpts, redacted passages, news articles, story documents without redacted ranges, and every
// item of a list. Headings, footnotes, endnotes, tables and the rest yield none, so a citation typed
// there stays as typed. The note numbering of the exports lists runs with it too.
void for_each_export_run(model::ContentNode& node, const std::function<void(model::TextRun&)>& visit);

// Every run of the block in reading order, heading runs and note contents included: what the
// apparatus checks count as text of the book.
void for_each_text_run(const model::ContentNode& node,
                       const std::function<void(const model::TextRun&)>& visit);

}  // namespace sorvel::domain::apparatus
