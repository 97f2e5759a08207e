// The running text of a block: its text runs in reading order, for the block kinds that carry
// running text. Proofing, the apparatus checks, the font report and the reading room read
// block texts through it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "model/story/story.hpp"

namespace sorvel::domain {

struct NodeTextRuns {
  std::string id;
  std::vector<model::TextRun> runs;
};

// Paragraphs, block quotes, written notes, social posts, lists (every item's runs, item after
// item), footnotes, epigraphs, letters, diary entries, flashbacks, dream sequences, excerpts,
// redacted blocks, news articles and story documents without redacted ranges; nothing for
// every other kind. A kind with runs whose list is empty gives an empty list.
std::optional<NodeTextRuns> content_node_text_runs(const model::ContentNode& node);

}  // namespace sorvel::domain
