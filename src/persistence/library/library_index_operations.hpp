// The library index kept true to the books and Worlds on disk: a load checks every known
// project again and rebuilds the World-derived entries, a put replaces one project's entries,
// a forget removes them, a clear deletes the file, and a World save drops what it made stale.
// Each holds the storage lock for its whole work.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "json/result.hpp"
#include "model/feature/library/library_index.hpp"

namespace sorvel::persistence {

// The index as it stands after the check; written only when its compact text changed.
Result<model::LibraryIndex> load_library_index(const std::filesystem::path& data_folder,
                                               const std::filesystem::path& registry);

// The number of entries in the whole index afterwards.
Result<std::uint64_t> put_library_entries(const std::filesystem::path& data_folder,
                                          const std::filesystem::path& registry,
                                          const std::string& project_id,
                                          const std::vector<model::IndexEntry>& entries);

// The number of entries left.
Result<std::uint64_t> forget_library_project(const std::filesystem::path& data_folder,
                                             const std::string& project_id);

Result<void> clear_library_index(const std::filesystem::path& data_folder);

// After a World was saved to `world_file`: drops the entries derived from it, lists the projects
// that use it for a new check. Never fails; the World stays saved whatever happens here.
void invalidate_index_for_world(const std::filesystem::path& data_folder,
                                const std::filesystem::path& registry,
                                const std::filesystem::path& world_file, const std::string& world_id);

}  // namespace sorvel::persistence
