// A book's comment threads, `comments.json` beside `book.json`. Reading is lenient: a file that
// does not parse is set aside under a "corrupt" name and the comments start empty. Every change
// reads, checks, changes and writes under the storage lock; a file that could not be read or set
// aside is never written over.
#pragma once

#include <filesystem>
#include <string>

#include "json/result.hpp"
#include "model/feature/writing/editorial.hpp"

namespace sorvel::persistence {

inline constexpr const char* kCommentsFile = "comments.json";

// Ascending by `createdAt`, then by `id`, both as bytes; stable.
void comment_thread_order(std::vector<model::CommentThread>& threads);

// Under the storage lock. A missing or unreadable file gives the empty file (version 1); one that
// does not parse is renamed to comments.corrupt.json, or comments.corrupt.N.json (N from 2 to 99)
// when that name is taken, and the empty file is answered. Threads come ordered.
model::CommentsFile load_comments_file(const std::filesystem::path& project);

// Version 1, threads ordered, written atomically.
Result<void> save_comments_file(const std::filesystem::path& project, model::CommentsFile& file);

// Under the storage lock: checks the thread, appends it (its quote cut to 500 characters) and
// saves the file atomically. The same thread added again leaves the file as it is. Answers the
// file as saved, or the sentence that says why the thread was refused.
Result<model::CommentsFile> create_comment_thread(const std::filesystem::path& project,
                                                  model::CommentThread thread);

Result<model::CommentsFile> set_comment_thread_resolved(const std::filesystem::path& project,
                                                        const std::string& thread_id, bool resolved);
Result<model::CommentsFile> add_comment_reply(const std::filesystem::path& project,
                                              const std::string& thread_id, model::CommentMessage message);
// Removes every thread with the id; an unknown id changes nothing.
Result<model::CommentsFile> delete_comment_thread(const std::filesystem::path& project,
                                                  const std::string& thread_id);

// Under the storage lock: each stored thread named by one of `places` takes its block, start and
// end (the words moved with the author's edits) and its lost calls' digits (present or not);
// nothing else of it changes. A thread no longer
// stored is passed over. One write for all of them, none when nothing moved.
Result<model::CommentsFile> move_comment_threads(const std::filesystem::path& project,
                                                 const std::vector<model::CommentThread>& places);

}  // namespace sorvel::persistence
