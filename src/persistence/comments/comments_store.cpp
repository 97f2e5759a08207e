/*
 * Keeps a book's comment threads in one JSON file and applies each change as a full read, edit and
 * atomic write under the storage lock. Changes load through read_for_change, which refuses where
 * the plain load would answer an empty file, so that an unreadable file is not replaced by an
 * empty one. They save through one helper and answer the file as written, while a change with no
 * effect answers it without writing. The lock is taken again inside the save, so it has to allow
 * nesting.
 */
#include "src/persistence/comments/comments_store.hpp"

#include <algorithm>

#include "json/record.hpp"
#include "json/text.hpp"
#include "model/story/utf.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/files/reads/json_files.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/files/writes/atomic_write.hpp"
#include "src/persistence/recovery/recovery_gates.hpp"

namespace sorvel::persistence {
namespace {

namespace fs = std::filesystem;
using model::utf::is_blank;

// Does not follow links, so a dangling link counts as taken. A failed look also counts as taken,
// since only a definite "not found" frees the name.
bool taken(const fs::path& path) {
  std::error_code ec;
  return fs::symlink_status(path, ec).type() != fs::file_type::not_found;
}

// Keeps a damaged comments file under the first free "corrupt" name. Answers false when it could
// not be moved (a pending recovery covers it, every name is taken, or the move failed): the file
// then stays where it is and must not be written over.
bool set_damaged_file_aside(const fs::path& project) {
  if (!ensure_output_outside_pending_recovery(project / kCommentsFile)) return false;
  fs::path aside = project / "comments.corrupt.json";
  // With "comments.corrupt.json" and "comments.corrupt.2.json" present, this stops at
  // "comments.corrupt.3.json". It can also end on 99 with that name in use, hence the second check
  // below.
  for (int n = 2; taken(aside) && n <= 99; ++n)
    aside = project / ("comments.corrupt." + std::to_string(n) + ".json");
  if (taken(aside)) return false;
  // The rename itself refuses an existing target, so a file that appears after the check is not
  // lost.
  return rename_without_replacing(project / kCommentsFile, aside) == 0;
}

// Steps through whole characters and cuts at the byte offset reached, so a multi-byte character is
// never split. Text shorter than the count comes back whole.
std::string first_characters(const std::string& text, std::size_t count) {
  std::size_t at = 0;
  for (std::size_t n = 0; n < count && at < text.size(); ++n) model::utf::next(text, at);
  return text.substr(0, at);
}

// The file for a change: like load_comments_file, but a file that is there and could not be read,
// or could not be set aside, refuses the change rather than being replaced by an empty one.
Result<model::CommentsFile> parse_comments(const std::string& text) {
  if (!json::is_valid_utf8(text)) return make_error(std::string(json::kInvalidUtf8Stream));
  return json::read_record<model::CommentsFile>(text);
}

Result<model::CommentsFile> read_for_change(const fs::path& project) {
  // Read at any size: a book's comments have no cap, and one would make them read as none.
  auto text = read_whole_file_if_present(project / kCommentsFile, FileKind::Record);
  // A file that is there but cannot be read stops the change; only a missing one counts as having
  // no comments yet.
  if (!text) return make_error("The comments could not be read: " + text.error());
  if (!text->has_value()) return model::CommentsFile{};
  auto file = parse_comments(**text);
  if (file) {
    comment_thread_order(file->threads);
    return file;
  }
  // Once the damaged file has its new name, starting from no threads overwrites nothing.
  if (set_damaged_file_aside(project)) return model::CommentsFile{};
  // A pending recovery keeps the file where it is and makes the writer refuse it too, so the
  // change goes on from no threads and answers with the recovery's own refusal when it saves.
  if (!ensure_output_outside_pending_recovery(project / kCommentsFile)) return model::CommentsFile{};
  return make_error("The comments could not be read, so they were not changed; the file is kept as it was.");
}

// Saving sets the version and sorts this copy in place, so what is returned matches what was
// written.
Result<model::CommentsFile> saved(const fs::path& project, model::CommentsFile file) {
  if (auto written = save_comments_file(project, file); !written) return std::move(written).take_error();
  return file;
}

// The pointer leads into the file's own vector: use it before threads are added, removed or
// sorted, and before the file is moved into saved.
model::CommentThread* find_thread(model::CommentsFile& file, const std::string& id) {
  for (auto& thread : file.threads) {
    if (thread.id == id) return &thread;
  }
  return nullptr;
}

}  // namespace

void comment_thread_order(std::vector<model::CommentThread>& threads) {
  std::stable_sort(threads.begin(), threads.end(),
                   [](const model::CommentThread& a, const model::CommentThread& b) {
                     // Equal times fall back to the id, so threads made at the same moment keep
                     // one order however the file listed them.
                     if (a.created_at != b.created_at) return a.created_at < b.created_at;
                     return a.id < b.id;
                   });
}

// For reading only, as it cannot report a failure: an empty answer may hide a file that could not
// be read, and saving that answer would wipe the comments.
model::CommentsFile load_comments_file(const fs::path& project) {
  auto lock = storage_lock();
  auto text = read_whole_file(project / kCommentsFile, FileKind::Record);
  if (!text) return model::CommentsFile{};
  auto file = parse_comments(*text);
  if (!file) {
    (void)set_damaged_file_aside(project);
    return model::CommentsFile{};
  }
  comment_thread_order(file->threads);
  return std::move(file).value();
}

// Changes the caller's object too, setting its version and order even when the write then fails.
Result<void> save_comments_file(const fs::path& project, model::CommentsFile& file) {
  auto lock = storage_lock();
  file.version = 1;
  comment_thread_order(file.threads);
  if (auto written = write_json_atomically(project / kCommentsFile, file); !written) {
    return make_error("The comments could not be saved: IO error: " + written.error());
  }
  return {};
}

// The thread is checked before the file is read, so a refused one touches nothing on disk, not
// even to set a damaged file aside.
Result<model::CommentsFile> create_comment_thread(const fs::path& project, model::CommentThread thread) {
  auto lock = storage_lock();
  if (is_blank(thread.id)) return make_error("That comment could not be saved: it has no identity.");
  if (is_blank(thread.quote)) return make_error("A comment needs the passage it is about.");
  if (thread.messages.empty() || is_blank(thread.messages.front().text))
    return make_error("A comment needs something written in it.");
  for (const auto& message : thread.messages)
    if (is_blank(message.id))
      return make_error("That comment could not be saved: one of its remarks has no identity.");
  auto file = read_for_change(project);
  if (!file) return file;
  for (const auto& existing : file->threads) {
    if (existing.id != thread.id) continue;
    // The same thread id with the same first message id is a repeated request and succeeds without
    // a write, even if replies have been added since. The same id with another first message is a
    // clash and is refused.
    if (!existing.messages.empty() && existing.messages.front().id == thread.messages.front().id) return file;
    return make_error("That comment could not be saved \u2014 a different one is already there.");
  }
  // The limit counts characters, not bytes, so 500 two-byte letters are kept in full as 1000
  // bytes.
  thread.quote = first_characters(thread.quote, 500);
  file->threads.push_back(std::move(thread));
  return saved(project, std::move(*file));
}

Result<model::CommentsFile> set_comment_thread_resolved(const fs::path& project, const std::string& thread_id,
                                                        bool resolved) {
  auto lock = storage_lock();
  auto file = read_for_change(project);
  if (!file) return file;
  model::CommentThread* thread = find_thread(*file, thread_id);
  if (thread == nullptr) return make_error("That comment is no longer in this book.");
  // Already in the wanted state, so a repeated request costs no write.
  if (thread->resolved == resolved) return file;
  thread->resolved = resolved;
  return saved(project, std::move(*file));
}

Result<model::CommentsFile> add_comment_reply(const fs::path& project, const std::string& thread_id,
                                              model::CommentMessage message) {
  auto lock = storage_lock();
  if (is_blank(message.id)) return make_error("That reply could not be saved: it has no identity.");
  if (is_blank(message.text)) return make_error("A reply needs something written in it.");
  auto file = read_for_change(project);
  if (!file) return file;
  model::CommentThread* thread = find_thread(*file, thread_id);
  if (thread == nullptr)
    return make_error("That comment is no longer in this book, so the reply was not saved.");
  for (const auto& existing : thread->messages) {
    // A message id already in this thread means that the reply was stored before; sending it again
    // succeeds and adds no duplicate. The text is not compared.
    if (existing.id == message.id) return file;
  }
  thread->messages.push_back(std::move(message));
  return saved(project, std::move(*file));
}

Result<model::CommentsFile> delete_comment_thread(const fs::path& project, const std::string& thread_id) {
  auto lock = storage_lock();
  auto file = read_for_change(project);
  if (!file) return file;
  const auto before = file->threads.size();
  std::erase_if(file->threads, [&](const model::CommentThread& thread) { return thread.id == thread_id; });
  // An unchanged count means that no thread had the id, which is answered as success without a
  // write.
  if (file->threads.size() == before) return file;
  return saved(project, std::move(*file));
}

Result<model::CommentsFile> move_comment_threads(const fs::path& project,
                                                 const std::vector<model::CommentThread>& places) {
  auto lock = storage_lock();
  auto file = read_for_change(project);
  if (!file) return file;
  bool moved = false;
  for (const auto& place : places) {
    model::CommentThread* thread = find_thread(*file, place.id);
    // Passes over unknown threads and those already in place. Of three places, one unknown, one
    // unchanged and one new, only the last is applied, and the file is written once. If an id is
    // listed twice, the later place wins.
    if (thread == nullptr ||
        (thread->block_id == place.block_id && thread->start == place.start && thread->end == place.end &&
         thread->lost_call_start == place.lost_call_start && thread->lost_call_end == place.lost_call_end))
      continue;
    thread->block_id = place.block_id;
    thread->start = place.start;
    thread->end = place.end;
    thread->lost_call_start = place.lost_call_start;
    thread->lost_call_end = place.lost_call_end;
    moved = true;
  }
  if (!moved) return file;
  return saved(project, std::move(*file));
}

}  // namespace sorvel::persistence
