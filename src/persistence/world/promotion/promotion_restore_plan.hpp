// Giving a promoted book its original World back: the retained original under the shared
// World's `.world-origin` is planned into the book's folder as its `world.json` and media, with a
// history folder `.world-promotion-restores/{id}` holding the receipt and a backup of every image
// it replaces. The plan only reads; a review's revision covers everything it read and will write.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "json/result.hpp"
#include "json/value.hpp"
#include "model/feature/feature.hpp"
#include "model/world/history.hpp"
#include "src/persistence/transactions/journalled_transaction.hpp"

namespace sorvel::persistence {

inline constexpr const char* kPromotionRestoreHistory = ".world-promotion-restores";

struct PromotionRestorePlan {
  model::promotion_restore::Review review;
  model::world_promotion::Record record;
  TransactionOwners roots;  // {"book": the book's folder}
  std::vector<FileChange> files;
  std::vector<DirectoryChange> directories;
  json::Value world;  // the World written to the book's world.json
};

// The caller holds the storage lock. The same series, id and time give the same plan while
// nothing it read changed.
Result<PromotionRestorePlan> plan_promotion_restore(const std::filesystem::path& registry,
                                                    const std::string& series_id, const std::string& id,
                                                    const std::string& prepared_at);

}  // namespace sorvel::persistence
