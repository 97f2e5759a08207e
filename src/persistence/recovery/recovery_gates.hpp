// Pending-recovery gates: refuse a book or World folder, or any path inside one, while an
// interrupted operation has left its marker there. The gates only look; they remove nothing.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "json/result.hpp"

namespace sorvel::persistence {

// Present (any kind of entry, a final link not followed), absent, or the system's error text.
Result<bool> marker_present(const std::filesystem::path& path);

// The ten marker tests in their fixed order; the first refusal or failure is the answer.
Result<void> ensure_no_pending_recovery(const std::filesystem::path& folder);

// Refuses a target (file or folder, existing or not) when it, a folder above it, or a folder
// above its nearest existing canonical part is refused by the gate or by the suggestions test.
Result<void> ensure_output_outside_pending_recovery(const std::filesystem::path& target);

// Under the storage lock, behind the gate above: creates an output folder and its parents.
Result<void> probe_output_path(const std::filesystem::path& folder);

// The single tests.
Result<void> ensure_no_cloud_update_pending(const std::filesystem::path& folder);
Result<void> check_independent_copy_pending(const std::filesystem::path& folder);
Result<void> check_series_transfer_pending(const std::filesystem::path& registry_path);
Result<void> check_promotion_restore_pending(const std::filesystem::path& registry_path);
// Built with the entry merge recovery (world_merge_recovery), which owns the marker's reader and
// the per-thread slot the gate consults.
Result<void> check_entry_merge_pending(const std::filesystem::path& folder);
// ".sorvel-companion-<SHA-256 of the folder name>" in the project's canonical parent: the marker
// of a companion commit still under way. None when the project has no parent, the parent cannot
// be examined or the folder name is not UTF-8.
Result<std::optional<std::filesystem::path>> companion_marker_path(const std::filesystem::path& project);
Result<void> read_companion_marker(const std::filesystem::path& path);
Result<void> check_manuscript_import_pending(const std::filesystem::path& folder);
// Refuses while a World import transaction of the folder is unsettled; opening the World settles it.
Result<void> refuse_pending_world_import(const std::filesystem::path& world_folder);
Result<void> check_branch_discarded(const std::filesystem::path& folder);
Result<void> check_branch_recovery_pending(const std::filesystem::path& folder);
Result<void> check_suggestion_transaction(const std::filesystem::path& folder);
Result<void> check_suggestion_recovery(const std::filesystem::path& folder);

// The book's cloud recovery folder: `.sorvel-cloud-backups/<sha256 of the folder name>` in the
// book's canonical parent.
struct CloudRecoveryLocation {
  std::filesystem::path book_folder;
  std::filesystem::path recovery_folder;
};
Result<CloudRecoveryLocation> cloud_recovery_location(const std::filesystem::path& book_folder);

// `series.json` in the folder `.sorvel` of the home folder.
Result<std::filesystem::path> series_registry_path();

}  // namespace sorvel::persistence
