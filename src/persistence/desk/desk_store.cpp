#include "src/persistence/desk/desk_store.hpp"

#include "json/record.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/files/reads/json_files.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/files/writes/atomic_write.hpp"

namespace sorvel::persistence {
namespace {

namespace fs = std::filesystem;

// Only a path where nothing is counts as a vanished folder; anything else there (a file, say)
// goes on to the read or the write, which then answers for itself.
bool something_at(const fs::path& project) {
  std::error_code error;
  return fs::exists(project, error);
}

}  // namespace

model::Desk default_desk() { return model::Desk{}; }

ProjectResult<model::Desk> read_desk_file(const fs::path& path) {
  auto guard = storage_lock();
  auto text = read_whole_file(path, FileKind::Record);
  if (!text) return ProjectError::io(text.error());
  auto desk = json::read_text<model::Desk>(*text);
  if (!desk) return ProjectError::json(desk.error());
  return std::move(desk).value();
}

model::Desk load_desk(const fs::path& project) {
  auto guard = storage_lock();
  if (!something_at(project)) return default_desk();
  // A missing file, one that cannot be read and one that is not a desk all give the default.
  auto stored = read_desk_file(project / kDeskFileName);
  if (!stored) return default_desk();
  if (stored->start_clean) {
    model::Desk clean = default_desk();
    clean.version = stored->version;
    clean.start_clean = true;
    return clean;
  }
  return *stored;
}

ProjectResult<model::Desk> save_desk(const fs::path& project, model::Desk desk) {
  auto guard = storage_lock();
  desk.version = 1;
  if (!something_at(project))
    return ProjectError::not_found("Project folder does not exist: " + project.string());
  if (auto written = write_json_atomically(project / kDeskFileName, desk); !written)
    return ProjectError::io(written.error());
  return desk;
}

ProjectResult<model::Desk> set_desk_start_clean(const fs::path& project, bool start_clean) {
  auto guard = storage_lock();
  if (!something_at(project))
    return ProjectError::not_found("Project folder does not exist: " + project.string());
  auto stored = read_desk_file(project / kDeskFileName);
  model::Desk desk = stored ? *stored : default_desk();
  desk.start_clean = start_clean;
  return save_desk(project, std::move(desk));
}

}  // namespace sorvel::persistence
