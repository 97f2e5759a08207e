// Reading the branch acceptance marker `.branch-recovery.json` of a book or World folder.
#pragma once

#include <filesystem>

#include "json/result.hpp"

namespace sorvel::persistence {

// False when the folder has no marker, true when it holds a valid record; otherwise the
// refusal or failure sentence.
Result<bool> read_branch_recovery(const std::filesystem::path& folder);

}  // namespace sorvel::persistence
