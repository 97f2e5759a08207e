// Comments taken over from a manuscript become comment threads of the book, each one added
// through the comments store's own checks; their messages carry the author key
// "manuscript:NAME".
#pragma once

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "model/book/book.hpp"
#include "model/feature/writing/editorial.hpp"
#include "model/style/feature_records.hpp"

namespace sorvel::importers {

struct ImportedThreads {
  std::uint64_t imported = 0;
  model::CommentsFile file;  // as loaded, then as saved after each thread added
};

// The thread messages of one imported comment, in order: a message whose text is only Unicode
// white space is left out; `default_time` stands in for a message without `at`.
std::vector<model::CommentMessage> comment_messages_from_import(
    const std::vector<model::ImportedCommentMessage>& messages, const std::string& default_time);

// One thread per comment that has a message with text; a thread the store refuses is left out
// silently and the others still go in.
ImportedThreads import_comment_threads(const std::filesystem::path& project,
                                       const std::vector<model::ImportedComment>& comments);

// The ids of the blocks of these sections: those of chapters, front matter and back matter, and
// of the sections inside volumes; parts hold no blocks.
std::set<std::string> collect_block_ids(const std::vector<model::Section>& sections);

// The comments whose block is in `block_ids`, in order; the others are dropped.
std::vector<model::ImportedComment> keep_comments_on_blocks(std::vector<model::ImportedComment> comments,
                                                            const std::set<std::string>& block_ids);

// Points each comment at the section of `sections` that holds its block: a replaced chapter keeps
// its saved id while its blocks come from an incoming chapter with an id of its own. A comment
// whose block is not there keeps its section.
void point_comments_at_block_sections(std::vector<model::ImportedComment>& comments,
                                      const std::vector<model::Section>& sections);

}  // namespace sorvel::importers
