// `archive_write`: the book archive of a project, written into the folder the author chose. The
// storage lock is held from the project's checks to the archive's publication.
#include <chrono>
#include <cstdio>

#include "src/app/arguments.hpp"
#include "src/app/command_registry.hpp"
#include "src/app/version/sorvel_version.hpp"
#include "src/commands/projects/project_support.hpp"
#include "src/commands/snapshots/snapshots.hpp"
#include "src/export/archive_writer/book_archive.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/projects/project_store.hpp"
#include "src/persistence/recovery/pending_recoveries.hpp"

namespace sorvel::commands {
namespace {

namespace p = sorvel::persistence;
namespace fs = std::filesystem;

// The current time in UTC, to the second. For example, 1,000,000 s after the epoch is 11 whole
// days and 49,600 s, which gives "1970-01-12T13:46:40Z".
std::string archive_clock() {
  using namespace std::chrono;
  const auto now = floor<seconds>(system_clock::now());
  // Rounding down to the day leaves a remainder from 0 to 86,399 s, which hh_mm_ss then splits
  // into hours, minutes and seconds.
  const auto day = floor<days>(now);
  const year_month_day ymd(day);
  const hh_mm_ss<seconds> clock(now - day);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02ld:%02ld:%02ldZ", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                static_cast<long>(clock.hours().count()), static_cast<long>(clock.minutes().count()),
                static_cast<long>(clock.seconds().count()));
  return text;
}

// Checks the folder, loads the book from disk and writes the archive; each step returns its own
// error, and nothing is written before the book has loaded.
app::Answer archive_write(app::Call& call) {
  const std::string given = path_arg(call, "projectPath");
  const fs::path output = path_arg(call, "outputDir");
  const fs::path project = given;
  // `held` is not read again but must stay in scope to the end of the function: destroying it
  // earlier would end the hold before the archive is written.
  auto held = p::check_project_folder_state(project);
  if (!held) return std::move(held).take_error();
  // A lookup that fails and a folder that is absent get the same answer, with the path as the
  // caller gave it.
  if (auto info = p::followed_metadata(project); !info || !info->has_value())
    return make_error("Project folder not found: " + given);
  auto loaded = p::load_project(project);
  if (!loaded) return make_error(loaded.error_text());
  // The file name is derived from the project folder, so the caller chooses only the folder the
  // archive goes into.
  auto written =
      exporting::write_book_archive(project, loaded->book, output / exporting::archive_file_name(project),
                                    archive_clock(), app::sorvel_version());
  if (!written) return std::move(written).take_error();
  return app::record_answer(*written);
}

}  // namespace

void register_archive_commands(app::AppContext& app) {
  app::register_command(app, "archive_write", archive_write);
}

}  // namespace sorvel::commands
