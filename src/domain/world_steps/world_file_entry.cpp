/*
 * Runs the header's template search on `RecordedFile`, handing it the two members.
 */
#include "src/domain/world_steps/world_file_entry.hpp"

namespace sorvel::domain {

RecordedFile* find_world_file_entry(RecordedFileWalk& walk) {
  return find_world_file_entry(walk, &RecordedFile::role, &RecordedFile::file_name);
}

}  // namespace sorvel::domain
