#include "src/persistence/narration/narration_store.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <optional>

#include "json/record.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/files/reads/json_files.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/files/writes/atomic_write.hpp"
#include "src/persistence/projects/project_error.hpp"
#include "src/persistence/recovery/recovery_gates.hpp"

namespace sorvel::persistence {
namespace {

namespace fs = std::filesystem;

// A record linked into the book from elsewhere is the book's record.
Result<std::optional<std::string>> read_stored_record(const fs::path& project) {
  return read_file_if_present(project / kNarrationFileName, FileKind::Record, Links::Follow);
}

bool taken(const fs::path& path) {
  std::error_code ec;
  return fs::symlink_status(path, ec).type() != fs::file_type::not_found;
}

// False when no file can be at the name: its folder is missing or is a file. Such a book has no
// record to keep, so a change starts from the default and the save says why it cannot be written.
bool anything_could_be_at(const fs::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 || (errno != ENOENT && errno != ENOTDIR);
}

// Moves a damaged record to "narration.corrupt.json", or to the first free numbered name when an
// earlier damaged copy is still there, so no damaged copy is ever lost. False when it stays put
// (a pending recovery covers the book, or the move failed).
bool set_damaged_record_aside(const fs::path& project) {
  if (!ensure_output_outside_pending_recovery(project / kNarrationFileName)) return false;
  fs::path aside = project / "narration.corrupt.json";
  for (int n = 2; taken(aside) && n <= 99; ++n)
    aside = project / ("narration.corrupt." + std::to_string(n) + ".json");
  if (taken(aside)) return false;
  return rename_without_replacing(project / kNarrationFileName, aside) == 0;
}

// The stored record for a change. A file that is there but could neither be read nor set aside
// refuses the change, so a damaged record is never written over by a fresh one.
Result<model::NarrationFile> read_for_change(const fs::path& project) {
  auto text = read_stored_record(project);
  if (!text && !anything_could_be_at(project / kNarrationFileName)) return model::NarrationFile{};
  if (!text)
    return make_error("Your narration record could not be read, so it was not changed: " + text.error());
  if (!text->has_value()) return model::NarrationFile{};
  auto record = json::read_text<model::NarrationFile>(**text);
  if (record) return std::move(record).value();
  if (!set_damaged_record_aside(project))
    return make_error(
        "Your narration record is damaged and could not be set aside, so it was not changed; the file is "
        "kept "
        "as it was.");
  return model::NarrationFile{};
}

}  // namespace

model::NarrationFile load_narration_record(const fs::path& project) {
  auto guard = storage_lock();
  auto text = read_stored_record(project);
  if (!text || !text->has_value()) return model::NarrationFile{};
  auto record = json::read_text<model::NarrationFile>(**text);
  if (record) return std::move(record).value();
  set_damaged_record_aside(project);
  return model::NarrationFile{};
}

Result<void> save_narration_record(const fs::path& project, const model::NarrationFile& record) {
  auto guard = storage_lock();
  if (auto written = write_json_atomically(project / kNarrationFileName, record); !written)
    return make_error("Your narration record could not be saved: " +
                      format_project_error(ProjectError::io(written.error())));
  return {};
}

Result<model::NarrationFile> put_narration_take(const fs::path& project, model::NarrationTake take) {
  auto guard = storage_lock();
  auto record = read_for_change(project);
  if (!record) return record;
  bool placed = false;
  for (auto& held : record->takes) {
    if (held.script_index == take.script_index) {
      held = std::move(take);
      placed = true;
      break;
    }
  }
  if (!placed) record->takes.push_back(std::move(take));
  if (auto saved = save_narration_record(project, *record); !saved) return std::move(saved).take_error();
  return record;
}

Result<model::NarrationFile> replace_narration_take(const fs::path& project, model::NarrationTake take) {
  auto guard = storage_lock();
  auto record = read_for_change(project);
  if (!record) return record;
  for (auto& held : record->takes) {
    if (held.id == take.id) {
      held = std::move(take);
      if (auto saved = save_narration_record(project, *record); !saved) return std::move(saved).take_error();
      return record;
    }
  }
  return make_error("That recording is no longer in this book.");
}

Result<model::NarrationFile> set_narration_settings(const fs::path& project,
                                                    const model::NarrationSettings& settings) {
  auto guard = storage_lock();
  auto record = read_for_change(project);
  if (!record) return record;
  record->settings = settings;
  if (auto saved = save_narration_record(project, *record); !saved) return std::move(saved).take_error();
  return load_narration_record(project);
}

fs::path narration_exports_folder(const fs::path& project) { return project / "exports" / "narration"; }

std::string narration_record_result(const model::NarrationFile& record) {
  return json::write_compact(record);
}

}  // namespace sorvel::persistence
