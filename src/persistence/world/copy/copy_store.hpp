// Independent copies between two Worlds: the review, the journalled apply with its receipt, the
// retirement of an identity a new review replaced, the undo and the recovery of an interrupted
// copy. Only the destination World's folder is written: its world.json, the copied images in its
// media folder, and under `.world-copies` the receipt that keeps the World as it was before.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "json/record.hpp"
#include "json/result.hpp"
#include "json/value.hpp"
#include "model/world/world_document.hpp"
#include "src/persistence/transactions/owner_paths.hpp"
#include "src/persistence/world/copy/copy_engine.hpp"
#include "src/persistence/world/owners/world_owner_reading.hpp"

namespace sorvel::persistence {

inline constexpr const char* kCopyJournalFolder = ".world-independent-copy";
inline constexpr const char* kCopyReceiptFolder = ".world-copies";

struct IndependentCopyReview {
  std::string revision;
  std::string source_name;
  std::string destination_name;
  std::filesystem::path source_folder;
  IndependentCopyPlan plan;
  std::uint64_t asset_bytes = 0;
  json::Value destination_entries;
  // Kept for the apply, not shown.
  std::string source_revision;
  std::string destination_bytes;
  TransactionOwners destination_roots;        // the single owner "world": the destination World folder
  std::map<std::string, std::string> images;  // "world/{copy name}" -> bytes
};

struct IndependentCopyResult {
  std::string operation_id;
  model::World world;
  std::vector<std::string> entry_ids;
  bool already_completed = false;
};

// The receipt of one operation. `worldBefore` holds the World as it was before; it stays empty
// only when holding it would make the receipt too big to read back, and the World is then kept as
// a file of its own beside the receipt ("{id}.before.json").
struct CopyReceipt {
  std::string operation_id;
  std::string request_hash;
  std::string source_file;
  std::string source_revision;
  std::string world_before;
  std::string world_after;
  std::vector<std::string> entry_ids;
  std::map<std::string, std::string> assets;
  bool created_world_dir = false;
  bool undone = false;
  bool retired = false;
};
SORVEL_JSON_RECORD(CopyReceipt);

std::string write_copy_receipt(const CopyReceipt& receipt);
Result<CopyReceipt> read_copy_receipt(std::string_view text);
// SHA-256 of the compact [source path text, request]: what a receipt's operation identity is bound to.
std::string copy_request_hash(const std::filesystem::path& canonical_source,
                              const IndependentCopyRequest& request);
// Whether `name` is one of the images an operation copies into the media folder.
bool is_generated_copy_image(std::string_view operation_id, std::string_view name);
// ".world-copies/{id}.json" with the identity exactly as received, once it reads as a UUID.
Result<std::string> copy_receipt_path(std::string_view operation_id);

// SHA-256 of the compact [sources, registryRevision, dormantFiles] of an owner inspection.
std::string copy_owner_revision(const WorldOwnerInspection& inspection);

// The review with what the apply keeps from it; its callers hold the storage lock.
Result<IndependentCopyReview> build_independent_copy_review(const std::filesystem::path& source_file,
                                                            const std::filesystem::path& destination_file,
                                                            const std::filesystem::path& registry,
                                                            const IndependentCopyRequest& request);
std::string independent_copy_review_json(const IndependentCopyReview& review);
// The review the front end is shown, built under the storage lock.
Result<std::string> prepare_independent_copy(const std::filesystem::path& source_file,
                                             const std::filesystem::path& destination_file,
                                             const std::filesystem::path& registry,
                                             const IndependentCopyRequest& request);
json::Value summarize_destination_entries(const std::vector<model::WorldEntity>& entities);
std::string independent_copy_result_json(const IndependentCopyResult& result);

Result<IndependentCopyResult> apply_independent_copy(const std::filesystem::path& source_file,
                                                     const std::filesystem::path& destination_file,
                                                     const std::filesystem::path& registry,
                                                     const IndependentCopyRequest& request,
                                                     const std::string& revision);
Result<std::optional<IndependentCopyResult>> resolve_independent_copy(
    const std::filesystem::path& source_file, const std::filesystem::path& destination_file,
    const std::filesystem::path& registry, const IndependentCopyRequest& request);
Result<IndependentCopyResult> undo_independent_copy(const std::filesystem::path& destination_file,
                                                    const std::filesystem::path& registry,
                                                    const std::string& operation_id);
// Finishes or rolls back an interrupted copy into the World of `folder`; nothing when none is.
Result<void> recover_independent_copy(const std::filesystem::path& folder);
// Installs the recovery into the pending-recovery checks of opening a World.
void install_independent_copy_recovery();

}  // namespace sorvel::persistence
