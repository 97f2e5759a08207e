#include "src/persistence/narration/pronunciation_store.hpp"

#include "json/record.hpp"
#include "json/text.hpp"
#include "src/persistence/files/file_reads.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/storage_lock.hpp"

namespace sorvel::persistence {

namespace fs = std::filesystem;

ProjectResult<model::PronunciationFile> load_pronunciations(const fs::path& project) {
  std::error_code error;
  if (fs::symlink_status(project, error).type() == fs::file_type::not_found || error)
    return ProjectError::not_found("Project folder does not exist: " + path_display_text(project));
  auto guard = storage_lock();
  auto text = read_file_if_present(project / kPronunciationsFileName, FileKind::Record);
  if (!text) return ProjectError::io(text.error());
  if (!text->has_value()) return model::PronunciationFile{};
  if (!json::is_valid_utf8(**text)) return ProjectError::io("stream did not contain valid UTF-8");
  auto file = json::read_text<model::PronunciationFile>(**text);
  if (!file) return ProjectError::json(file.error());
  return std::move(file).value();
}

}  // namespace sorvel::persistence
