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
#include "model/world/results/command_results.hpp"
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

// What the review revision is a digest of: any change to the source, the staged files, the
// destination files or the folder state changes it.
struct WorldImportFingerprint {
  std::string source;       // canonical
  std::string destination;  // canonical World folder
  std::string format;
  model::WorldSourceReport report;  // the outside source's; none for a portable folder
  std::string source_digest;
  json::Array staged_digests;  // [path, digest] of each staged file but world.json, in path order
  std::vector<std::string> folders;
  json::Array file_changes;    // [path, expected digest or null], in path order
  json::Array folder_changes;  // the folders still to make
};

// The compact JSON text of the revision array.
std::string world_import_revision_json(const WorldImportFingerprint& parts);

Result<WorldImportPlan> plan_world_import(const WorldImportRequest& request);
Result<WorldImportReview> prepare_world_import(const WorldImportRequest& request);
Result<model::World> import_world_source(const WorldImportRequest& request, const std::string& revision);

}  // namespace sorvel::persistence
