// The library index `library_index.json` in the application's local data folder. A damaged
// file is not kept aside: it reads as the empty index and the next write replaces it.
#pragma once

#include <filesystem>

#include "json/result.hpp"
#include "model/feature/library_index.hpp"

namespace sorvel::persistence {

inline constexpr const char* kLibraryIndexFile = "library_index.json";

// Never fails: a missing, unreadable, damaged or foreign-version file gives the empty index.
model::LibraryIndex read_library_index(const std::filesystem::path& data_folder);

// Pretty-printed through the atomic writer; "IO error: " and the cause on failure. The data
// folder is created when missing.
Result<void> write_library_index(const std::filesystem::path& data_folder, const model::LibraryIndex& index);

}  // namespace sorvel::persistence
