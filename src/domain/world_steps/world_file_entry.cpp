#include "src/domain/world_steps/world_file_entry.hpp"

namespace sorvel::domain {

RecordedFile* find_world_file_entry(RecordedFileWalk& walk) {
  while (walk.next < walk.files.size()) {
    RecordedFile& file = walk.files[walk.next++];
    if (file.role == kWorldFileRole && file.file_name == kWorldFileName) return &file;
  }
  return nullptr;
}

}  // namespace sorvel::domain
