// Dismissed continuity findings of a book, `continuity.json`: a sorted set of keys the front end
// makes from each finding. The store gives the keys no meaning.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "model/feature/writing/editorial.hpp"
#include "src/persistence/projects/project_error.hpp"

namespace sorvel::persistence {

inline constexpr const char* kContinuityFile = "continuity.json";

// The caller holds the storage lock. The keys come sorted and without repeats.
ProjectResult<model::ContinuityFile> load_continuity(const std::filesystem::path& folder);
ProjectStatus save_continuity(const std::filesystem::path& folder, const model::ContinuityFile& file);

ProjectResult<std::vector<std::string>> list_continuity_dismissals(const std::filesystem::path& folder);
// The key is trimmed; a blank one is refused before the file is read.
ProjectResult<std::vector<std::string>> dismiss_continuity_key(const std::filesystem::path& folder,
                                                               const std::string& key);
ProjectResult<std::vector<std::string>> undismiss_continuity_key(const std::filesystem::path& folder,
                                                                 const std::string& key);

}  // namespace sorvel::persistence
