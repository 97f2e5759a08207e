// Whether a World may serve as a canonical source (of a new branch, of branch work on the
// original book, or of a restored original World): no branch base, no branch identity in the
// file, no branch folder around it, and no branch book that keeps it.
#pragma once

#include <filesystem>

#include "json/result.hpp"

namespace sorvel::persistence {

Result<void> ensure_canonical_world(const std::filesystem::path& world_file);

}  // namespace sorvel::persistence
