// Which World systems each section declares it uses, `system-uses.json`. Kept as given and checked
// against nothing: the front end compares the amounts with the World's limits.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "model/feature/system_uses.hpp"
#include "src/persistence/projects/project_error.hpp"

namespace sorvel::persistence {

inline constexpr const char* kSystemUsesFile = "system-uses.json";

// Ascending by section id, then system id, as bytes; stable.
void system_use_order(std::vector<model::SystemUse>& uses);

// The caller holds the storage lock; declarations keep their file order.
ProjectResult<model::SystemUseFile> load_system_uses(const std::filesystem::path& folder);
ProjectStatus save_system_uses(const std::filesystem::path& folder, const model::SystemUseFile& file);

ProjectResult<std::vector<model::SystemUse>> list_system_uses(const std::filesystem::path& folder);
// Replaces every declaration of the same section and system; both ids must not be blank.
ProjectResult<std::vector<model::SystemUse>> declare_system_use(const std::filesystem::path& folder,
                                                                model::SystemUse use);
ProjectResult<std::vector<model::SystemUse>> undeclare_system_use(const std::filesystem::path& folder,
                                                                  const std::string& section_id,
                                                                  const std::string& system_id);

}  // namespace sorvel::persistence
