// The immutable base of an experimental branch: a folder named exactly "base" whose parent holds
// "branch.json". Nothing below it may be written, copied from as canon, or used to seed.
#pragma once

#include <filesystem>

#include "json/result.hpp"

namespace sorvel::persistence {

// Whether the path, or a folder above it, is named exactly "base" in a parent folder that
// `holds_branch_file` says holds "branch.json". The guards differ only in how they judge a parent
// whose entry cannot be looked at.
bool lies_in_branch_base(const std::filesystem::path& path,
                         bool (*holds_branch_file)(const std::filesystem::path& parent));

// Refuses a path that lies in a branch base as given or in its nearest existing canonical form
// (so a link into a base is refused too): "This World is part of an immutable branch base. Open
// the working branch or its original World instead."
Result<void> ensure_outside_branch_base(const std::filesystem::path& path);

}  // namespace sorvel::persistence
