// A book's comment threads, `comments.json` beside `book.json`: loaded leniently (a damaged file
// is set aside, never written over) and added to one checked thread at a time.
#pragma once

#include <filesystem>

#include "json/result.hpp"
#include "model/feature/editorial.hpp"

namespace sorvel::persistence {

inline constexpr const char* kCommentsFile = "comments.json";

// Under the storage lock. A missing or unreadable file gives the empty file (version 1); one that
// does not parse is renamed to comments.corrupt.json, or comments.corrupt.N.json (N from 2 to 99)
// when that name is taken, and the empty file is answered.
model::CommentsFile load_comments_file(const std::filesystem::path& project);

// Under the storage lock: checks the thread, appends it (its quote cut to 500 characters) and
// saves the file atomically. The same thread added again leaves the file as it is. Answers the
// file as saved, or the sentence that says why the thread was refused.
Result<model::CommentsFile> create_comment_thread(const std::filesystem::path& project, model::CommentThread thread);

}  // namespace sorvel::persistence
