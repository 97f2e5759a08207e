// The library index `library_index.json` in the application's data folder. A damaged
// file is not kept aside: it reads as the empty index and the next write replaces it.
#pragma once

#include <filesystem>
#include <string>

#include "json/result.hpp"
#include "model/feature/library/library_index.hpp"
#include "src/persistence/projects/project_error.hpp"
#include "src/platform/path_resolver.hpp"

namespace sorvel::persistence {

inline constexpr const char* kLibraryIndexFile = "library_index.json";

// The folder of the index: the application's data folder, beside app_settings.json. Earlier
// releases kept the index in the local data folder; such an index is moved here the first
// time, so an author's index is not left behind. "Could not resolve app data directory" when
// the folder cannot be named.
Result<std::filesystem::path> library_index_folder(const platform::PathResolver& app);

// The file read whole under the storage lock and parsed as one index (only white space may
// follow): the record, or the Io error (a missing file included) or the Json error.
ProjectResult<model::LibraryIndex> read_library_index_file(const std::filesystem::path& path);

// Never fails: a missing, unreadable, damaged or foreign-version file gives the empty index.
model::LibraryIndex read_library_index(const std::filesystem::path& data_folder);

// The index as the front end receives it: compact JSON, keys in the written order, and
// `unavailableProjects` left out when empty.
std::string library_index_to_json_bytes(const model::LibraryIndex& index);

// Pretty-printed through the atomic writer; "IO error: " and the cause on failure. The data
// folder is created when missing.
Result<void> write_library_index(const std::filesystem::path& data_folder, const model::LibraryIndex& index);

}  // namespace sorvel::persistence
