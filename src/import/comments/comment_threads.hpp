// Comments taken over from a manuscript become comment threads of the book, each one added
// through the comments store's own checks; their messages carry the author key
// "manuscript:NAME".
#pragma once

#include <cstdint>
#include <filesystem>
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

// The comments whose block is in `block_ids`, in order, each pointed at the section that holds
// its block in `book` (a paired chapter keeps its saved identity while taking the incoming blocks).
std::vector<model::ImportedComment> keep_comments_on_blocks(std::vector<model::ImportedComment> comments,
                                                            const model::Book& book);

}  // namespace sorvel::importers
