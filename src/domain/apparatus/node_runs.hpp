// Which text runs of a block the apparatus looks at.
#pragma once

#include <functional>
#include <vector>

#include "model/story/story.hpp"

namespace sorvel::domain::apparatus {

// The text runs of one block that running text carries references in, changeable in place: the
// runs of paragraphs, block quotes, written notes, social posts, epigraphs, letters, diary
// entries, flashbacks, dream sequences, excerpts, redacted passages, news articles, story
// documents without redacted ranges (so that no reference leaks through a redaction), and every
// item of a list in order. Headings, footnotes, endnotes, tables and the rest yield none, so a
// citation typed there stays as typed. Note numbering finds its references in these runs and the
// apparatus its citations and index marks.
std::vector<model::TextRun*> node_text_runs(model::ContentNode& node);

// Every run of the block in reading order, heading runs and note contents included: what the
// apparatus checks count as text of the book.
void for_each_text_run(const model::ContentNode& node,
                       const std::function<void(const model::TextRun&)>& visit);

}  // namespace sorvel::domain::apparatus
