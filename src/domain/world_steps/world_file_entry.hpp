// The World file among the files an entry change (a merge or deletion of World entries)
// records: the entry change replaces that element's bytes with the World as newly written.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace sorvel::domain {

// One file recorded by an entry change. The search reads only `role` and `file_name`.
struct RecordedFile {
  std::string role;
  std::string file_name;
  std::string bytes;
};

// A walk over the recorded files that a search resumes where the previous one stopped. `File`
// is any record of a recorded file: the store's own file changes walk as they are.
template <class File>
struct RecordedFileWalkOf {
  std::span<File> files;
  std::size_t next = 0;
};
using RecordedFileWalk = RecordedFileWalkOf<RecordedFile>;

inline constexpr const char* kWorldFileRole = "world";
inline constexpr const char* kWorldFileName = "world.json";

// Whether a recorded file is the World file: role exactly "world" and file name exactly
// "world.json", byte for byte. Inline, so that the entry-change store can use it without the rest.
inline bool is_world_file_entry(std::string_view role, std::string_view file_name) {
  return role == kWorldFileRole && file_name == kWorldFileName;
}

// The next element whose role is exactly "world" and whose file name is exactly "world.json"
// (byte for byte), or null when none is left; the walk goes on after the element found. `role`
// and `file_name` name the two members of `File` that the search reads.
template <class File, class Text>
File* find_world_file_entry(RecordedFileWalkOf<File>& walk, Text File::*role, Text File::*file_name) {
  while (walk.next < walk.files.size()) {
    File& file = walk.files[walk.next++];
    if (is_world_file_entry(file.*role, file.*file_name)) return &file;
  }
  return nullptr;
}

RecordedFile* find_world_file_entry(RecordedFileWalk& walk);

}  // namespace sorvel::domain
