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

struct WorldImportReview {
  std::string format;
  json::Value report;  // the outside source's report; null for a portable folder
  std::string revision;
  std::string source_name;
  std::string destination_name;
  std::optional<std::uint32_t> schema_version;
  std::uint32_t target_schema_version = model::WORLD_SCHEMA_VERSION;
  std::size_t entities = 0, maps = 0, events = 0, boards = 0;
  std::size_t assets = 0;
  std::uint64_t asset_bytes = 0;
  std::size_t added_assets = 0, replaced_assets = 0;
  std::vector<std::string> missing_media;
  std::vector<PortableMediaWarning> media_warnings;
  std::vector<std::string> duplicate_ids;
  std::vector<std::string> empty_ids;
  std::vector<std::string> unsupported_fields;
  bool can_import = false;
};
// The review as the command answers it: the outside source's report under its format's key.
model::WorldImportReview world_import_review_record(const WorldImportReview& review);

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
