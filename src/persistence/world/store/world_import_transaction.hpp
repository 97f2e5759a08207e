// The journalled transaction ".world-import-transaction" of a World folder, through which whole
// rewrites of `world.json` (an identity repair, an import) are written; opening the World
// finishes a committed one and rolls an unfinished one back.
#pragma once

#include <filesystem>
#include <string_view>

#include "json/result.hpp"

namespace sorvel::persistence {

inline constexpr std::string_view kWorldImportTransactionName = ".world-import-transaction";
inline constexpr std::string_view kWorldTransactionOwner = "world";

// Completes or rolls back a pending transaction of the folder; nothing without one.
Result<void> finish_world_import_transaction(const std::filesystem::path& folder);

// Puts the recovery above among the recoveries that run when a book or World folder is opened.
void install_world_import_recovery();

}  // namespace sorvel::persistence
