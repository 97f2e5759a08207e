// Identity repair of a saved World whose identifiers are missing or repeated: the author edits a
// copy of the saved text (the draft); the draft is checked against the saved World and every
// location it changes is listed; only a draft reviewed unchanged is written, through the World
// folder's journalled transaction after a snapshot. Nothing is held between the three steps: the
// revisions tie a review to the saved World, the draft and the target file.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "json/record.hpp"
#include "json/result.hpp"
#include "json/value.hpp"
#include "model/feature/world/world_operations.hpp"
#include "model/world/world_document.hpp"
#include "src/persistence/world/references/entry_references.hpp"

namespace sorvel::persistence {

inline constexpr std::size_t kIdentityRepairByteLimit = 33'554'432;  // 32 MiB
inline constexpr std::size_t kIdentityRepairChangeLimit = 2000;
inline constexpr std::size_t kIdentityRepairReferenceRows = 2000;
inline constexpr std::size_t kIdentityRepairPreviewLimit = 240;  // characters
inline constexpr std::string_view kIdentityRepairSnapshotReason = "pre-identity-repair";

struct IdentityRepairSource {
  std::string json;      // the saved world.json as stored
  std::string revision;  // SHA-256 of those bytes
  EntryReferenceReport references;
  bool operator==(const IdentityRepairSource&) const = default;
};
SORVEL_JSON_RECORD(IdentityRepairSource);

// One changed location; `before`/`after` are compact JSON previews, none where the location does
// not exist on that side.
using IdentityRepairChange = model::IdentityRepairChange;

struct IdentityRepairReview {
  std::string revision;
  std::vector<IdentityRepairChange> changes;
  EntryReferenceReport references;  // of the repaired World
  bool operator==(const IdentityRepairReview&) const = default;
};
SORVEL_JSON_RECORD(IdentityRepairReview);

struct IdentityRepairPlan {
  IdentityRepairReview review;
  model::World world;          // the repaired World
  std::string bytes;           // what world.json will hold
  std::string saved_revision;  // of the file the plan saw
};

Result<IdentityRepairSource> read_identity_repair(const std::filesystem::path& world_file,
                                                  const model::World& expected);
Result<IdentityRepairPlan> plan_identity_repair(const std::filesystem::path& world_file,
                                                const model::World& expected,
                                                const std::string& source_revision, const std::string& draft);
Result<IdentityRepairReview> prepare_identity_repair(const std::filesystem::path& world_file,
                                                     const model::World& expected,
                                                     const std::string& source_revision,
                                                     const std::string& draft);
// Plans again, requires the reviewed revision, takes the snapshot, then commits the one change.
Result<model::World> apply_identity_repair(const std::filesystem::path& world_file,
                                           const model::World& expected, const std::string& source_revision,
                                           const std::string& draft, const std::string& revision);

// Every location whose value differs between the two sides (either may be absent), in document
// order; refused past 2,000 changes.
Result<std::vector<IdentityRepairChange>> collect_json_changes(const json::Value* before,
                                                               const json::Value* after);

// The answers as the commands give them, written by the records' tables.
std::string identity_repair_source_json(const IdentityRepairSource& source);
std::string identity_repair_review_json(const IdentityRepairReview& review);

}  // namespace sorvel::persistence
