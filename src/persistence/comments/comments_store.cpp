#include "src/persistence/comments/comments_store.hpp"

#include "json/record.hpp"
#include "json/text.hpp"
#include "model/story/utf.hpp"
#include "src/persistence/files/atomic_write.hpp"
#include "src/persistence/files/file_reads.hpp"
#include "src/persistence/files/storage_lock.hpp"

namespace sorvel::persistence {
namespace {

namespace fs = std::filesystem;

bool taken(const fs::path& path) {
  std::error_code ec;
  return fs::symlink_status(path, ec).type() != fs::file_type::not_found;
}

// Keeps a damaged comments file under the first free "corrupt" name; with none free it stays.
void set_damaged_file_aside(const fs::path& project) {
  fs::path aside = project / "comments.corrupt.json";
  for (int n = 2; taken(aside) && n <= 99; ++n) aside = project / ("comments.corrupt." + std::to_string(n) + ".json");
  if (taken(aside)) return;
  std::error_code ec;
  fs::rename(project / kCommentsFile, aside, ec);
}

std::string first_characters(const std::string& text, std::size_t count) {
  std::size_t at = 0;
  for (std::size_t n = 0; n < count && at < text.size(); ++n) model::utf::next(text, at);
  return text.substr(0, at);
}

}  // namespace

model::CommentsFile load_comments_file(const fs::path& project) {
  auto lock = storage_lock();
  auto text = read_file(project / kCommentsFile, FileKind::Record);
  if (!text || !json::is_valid_utf8(*text)) return model::CommentsFile{};
  auto file = json::read_record<model::CommentsFile>(*text);
  if (!file) {
    set_damaged_file_aside(project);
    return model::CommentsFile{};
  }
  return std::move(file).value();
}

Result<model::CommentsFile> create_comment_thread(const fs::path& project, model::CommentThread thread) {
  auto lock = storage_lock();
  using model::utf::is_blank;
  if (is_blank(thread.id)) return make_error("That comment could not be saved: it has no identity.");
  if (is_blank(thread.quote)) return make_error("A comment needs the passage it is about.");
  if (thread.messages.empty() || is_blank(thread.messages.front().text))
    return make_error("A comment needs something written in it.");
  for (const auto& message : thread.messages)
    if (is_blank(message.id)) return make_error("That comment could not be saved: one of its remarks has no identity.");
  auto file = load_comments_file(project);
  for (const auto& existing : file.threads) {
    if (existing.id != thread.id) continue;
    if (!existing.messages.empty() && existing.messages.front().id == thread.messages.front().id) return file;
    return make_error("That comment could not be saved \u2014 a different one is already there.");
  }
  thread.quote = first_characters(thread.quote, 500);
  file.threads.push_back(std::move(thread));
  if (auto saved = write_file_atomically(project / kCommentsFile, json::write_pretty(file)); !saved)
    return make_error("The comments could not be saved: " + saved.error());
  return file;
}

}  // namespace sorvel::persistence
