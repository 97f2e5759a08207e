// Replacing a World whole with one taken from outside the book: a portable World folder (a
// World-only backup the portable export wrote) or an outside source read into a World. Prepare
// plans and answers a review with a revision; import plans again, accepts only the same
// revision, refuses what the review marked as blocking, takes a "pre-import" snapshot and
// commits the new `world.json` with the staged media through the World import transaction.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "json/result.hpp"
#include "json/value.hpp"
#include "model/world/command_results.hpp"
#include "model/world/world_document.hpp"
#include "src/persistence/world/portable_backup/world_import_staging.hpp"
#include "src/persistence/world/portable_media/portable_media_check.hpp"

namespace sorvel::persistence {

// The review is answered to the window as it is planned: the outside source's report under
// its format's key.
using WorldImportReview = model::WorldImportReview;

struct WorldImportPlan {
  model::World world;
  std::map<std::string, std::string> staged;
  WorldImportChanges changes;
  TransactionOwners owners;
  WorldImportReview review;
};

struct WorldImportRequest {
  std::filesystem::path source;
  std::filesystem::path world_file;
  model::World expected;
  std::string format = "portable";
};

Result<WorldImportPlan> plan_world_import(const WorldImportRequest& request);
Result<WorldImportReview> prepare_world_import(const WorldImportRequest& request);
Result<model::World> import_world_source(const WorldImportRequest& request, const std::string& revision);

}  // namespace sorvel::persistence
