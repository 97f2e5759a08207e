// The immutable base of an experimental branch: a folder named exactly "base" whose parent holds
// "branch.json". Nothing below it may be written, copied from as canon, or used to seed.
#pragma once

#include <filesystem>

#include "json/result.hpp"

namespace sorvel::persistence {

// Refuses a path that lies in a branch base as given or in its nearest existing canonical form
// (so a link into a base is refused too): "This World is part of an immutable branch base. Open
// the working branch or its original World instead."
Result<void> ensure_outside_branch_base(const std::filesystem::path& path);

}  // namespace sorvel::persistence
