#include "src/domain/world_steps/world_file_entry.hpp"

namespace sorvel::domain {

RecordedFile* find_world_file_entry(RecordedFileWalk& walk) {
  while (walk.next < walk.files.size()) {
    RecordedFile& file = walk.files[walk.next++];
    if (is_world_file_entry(file.role, file.file_name)) return &file;
  }
  return nullptr;
}

}  // namespace sorvel::domain
