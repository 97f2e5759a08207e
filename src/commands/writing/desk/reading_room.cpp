/*
 * Builds a shareable reading copy of a stored book and matches readers' anchors against it. Both
 * commands follow one order: take the folder guard, load the book under it, then compute the
 * answer from that loaded copy.
 */
#include "src/commands/writing/desk/reading_room.hpp"

#include <sys/stat.h>

#include "model/story/utf.hpp"
#include "src/app/arguments.hpp"
#include "src/app/command_registry.hpp"
#include "src/domain/writing_desk/reading_room.hpp"
#include "src/export/audiobook/audiobook_exporter.hpp"
#include "src/persistence/projects/project_store.hpp"
#include "src/persistence/recovery/pending_recoveries.hpp"

namespace sorvel::commands {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kBranchTitleCharacters = 300;

// stat follows symbolic links, so a dangling link counts as nothing there, as does a path that
// cannot be examined. A plain file counts as something.
bool anything_at(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

// The book as stored, read while the storage lock is held by the caller's guard.
Result<model::Book> stored_book(const fs::path& folder) {
  if (!anything_at(folder)) return make_error("The project folder is missing.");
  auto loaded = persistence::load_project(folder);
  if (!loaded) return make_error(loaded.error_text());
  return std::move(loaded->book);
}

app::Answer reading_edition(app::Call& call) {
  fs::path folder = call.arg<std::string>("projectPath");
  // The guard must stay a named local: it lives until the handler returns and so covers the load
  // that follows.
  auto guard = persistence::check_project_folder_state(folder);
  if (!guard) return std::move(guard).take_error();
  auto book = stored_book(folder);
  if (!book) return std::move(book).take_error();
  // The title shared copies carry: a branch or a companion of a branch's World says so after a dash.
  std::string title = exporting::export_book_title(*book);
  // The limit counts characters, not bytes, and applies only to a branch: 300 characters pass and
  // 301 are refused. It measures the finished title, including what export_book_title added.
  if (book->metadata.experimental_branch && model::utf::character_count(title) > kBranchTitleCharacters)
    return make_error(
        "The title including the experimental branch name exceeds the Reading Room's 300-character limit. "
        "Shorten the book title before sharing this branch.");
  return app::record_answer(domain::build_reading_edition(*book, std::move(title)));
}

app::Answer reading_anchors(app::Call& call) {
  fs::path folder = call.arg<std::string>("projectPath");
  auto anchors = app::arg_read_by(call, "anchors", &model::read_anchors_argument);
  auto expected = app::arg_read_by(call, "expectedSource", &model::read_reading_source_argument);
  auto guard = persistence::check_project_folder_state(folder);
  if (!guard) return std::move(guard).take_error();
  auto book = stored_book(folder);
  if (!book) return std::move(book).take_error();
  // Compared before any matching, so anchors taken from another book or branch are refused as a
  // whole instead of landing on similar text here.
  if (!(domain::reading_source_of(*book) == expected))
    return make_error("This reading evidence belongs to another book or branch.");
  return app::record_answer(domain::match_reader_anchors(*book, anchors));
}

}  // namespace

void register_reading_room_commands(app::AppContext& app) {
  app::register_command(app, "reading_edition", reading_edition);
  app::register_command(app, "reading_anchors", reading_anchors);
}

}  // namespace sorvel::commands
