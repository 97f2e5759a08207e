#include "src/persistence/recovery/recovery_gates.hpp"

#include <vector>

#include "json/text.hpp"
#include "src/persistence/branches/lifecycle/branch_recovery_marker.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/folder_walks.hpp"
#include "src/persistence/files/reads/content_hash.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/platform/app_folders.hpp"

namespace sorvel::persistence {
namespace {

Error refuse(const char* sentence) { return make_error(sentence); }

// A gate whose marker is tested by `marker_present`.
Result<void> refuse_if_marker(const fs::path& marker, const char* sentence) {
  auto present = marker_present(marker);
  if (!present) return std::move(present).take_error();
  if (*present) return refuse(sentence);
  return {};
}

bool is_plain_folder(const struct stat& info) { return S_ISDIR(info.st_mode); }

// The path itself and every folder above it, by removing the last component each time.
std::vector<fs::path> path_and_ancestors(const fs::path& path) {
  std::vector<fs::path> chain;
  std::optional<fs::path> current = without_trailing_separators(path);
  while (current && !current->empty()) {
    chain.push_back(*current);
    current = parent_of(*current);
  }
  return chain;
}

Result<void> check_folder(const fs::path& folder) {
  if (auto result = check_suggestion_recovery(folder); !result) return result;
  return ensure_no_pending_recovery(folder);
}

}  // namespace

Result<bool> marker_present(const fs::path& path) {
  auto info = link_metadata(path);
  if (!info) return std::move(info).take_error();
  return info->has_value();
}

Result<fs::path> series_registry_path() {
  auto home = platform::home_folder();
  if (!home) return std::move(home).take_error();
  return *home / ".sorvel" / "series.json";
}

Result<CloudRecoveryLocation> cloud_recovery_location(const fs::path& book_folder) {
  const std::string name = last_component(book_folder);
  if (name.empty()) return refuse("Book folder name is missing");
  if (fs::path(name).extension() != ".bookproj") return refuse("Choose a Sorvel book folder");
  auto parent = parent_of(book_folder);
  if (!parent) return refuse("Book parent is missing");
  auto canonical_parent = canonical_path(parent->empty() ? fs::path(".") : *parent);
  if (!canonical_parent) return std::move(canonical_parent).take_error();
  CloudRecoveryLocation location{*canonical_parent / name,
                                 *canonical_parent / ".sorvel-cloud-backups" / content_hash_hex(name)};
  auto book_info = link_metadata(location.book_folder);
  if (book_info && book_info->has_value() && S_ISLNK((*book_info)->st_mode)) {
    return refuse("Choose the original book folder, not a symbolic link");
  }
  for (const fs::path& folder : {location.recovery_folder.parent_path(), location.recovery_folder}) {
    auto info = link_metadata(folder);
    if (info && info->has_value() && !is_plain_folder(**info)) {
      return refuse("The Cloud recovery location is not a regular folder");
    }
  }
  return location;
}

Result<void> ensure_no_cloud_update_pending(const fs::path& folder) {
  // The extension is compared byte for byte: "Book.BOOKPROJ" is not tested.
  if (fs::path(last_component(folder)).extension() != ".bookproj") return {};
  auto location = cloud_recovery_location(folder);
  if (!location) return std::move(location).take_error();
  auto info = followed_metadata(location->recovery_folder / "pending.json");
  if (info && info->has_value()) {
    return refuse("Reopen this book to recover its interrupted Cloud update before editing");
  }
  return {};
}

Result<void> check_independent_copy_pending(const fs::path& folder) {
  auto info = link_metadata(folder / ".world-independent-copy");
  if (info && info->has_value()) {
    return refuse(
        "An interrupted independent copy needs recovery. Reopen its destination World before editing.");
  }
  return {};
}

Result<void> check_series_transfer_pending(const fs::path& registry_path) {
  auto folder = parent_of(registry_path);
  if (!folder) return refuse("Missing registry folder.");
  return refuse_if_marker(*folder / ".world-series-transfer.json",
                          "Reopen the series to finish its pending World transfer before editing.");
}

Result<void> check_promotion_restore_pending(const fs::path& registry_path) {
  auto folder = parent_of(registry_path);
  if (!folder) return refuse("Missing series registry folder.");
  return refuse_if_marker(
      *folder / ".world-promotion-restore.json",
      "Reopen this series to finish its pending original World restoration before editing.");
}

Result<std::optional<fs::path>> companion_marker_path(const fs::path& project) {
  auto parent = parent_of(project);
  const std::string name = last_component(project);
  if (!parent || name.empty() || !json::is_valid_utf8(name)) return std::optional<fs::path>();
  const fs::path folder = parent->empty() ? fs::path(".") : *parent;
  auto info = followed_metadata(folder);
  if (!info || !info->has_value()) return std::optional<fs::path>();
  auto canonical = canonical_path(folder);
  if (!canonical) return std::move(canonical).take_error();
  return std::optional<fs::path>(*canonical / (".sorvel-companion-" + content_hash_hex(name)));
}

Result<void> read_companion_marker(const fs::path& path) {
  auto marker = companion_marker_path(path);
  if (!marker) return std::move(marker).take_error();
  if (!*marker) return {};
  return refuse_if_marker(**marker, "Reopen the companion to finish its pending recovery before editing.");
}

Result<void> check_manuscript_import_pending(const fs::path& folder) {
  return refuse_if_marker(folder / ".manuscript-import-transaction",
                          "Reopen this book to finish its pending manuscript image recovery before editing.");
}

Result<void> refuse_pending_world_import(const fs::path& world_folder) {
  return refuse_if_marker(world_folder / ".world-import-transaction",
                          "Reopen this World to finish its pending import recovery before editing.");
}

Result<void> check_branch_discarded(const fs::path& folder) {
  const fs::path marker = folder / ".branch-discarded.json";
  auto followed = followed_metadata(marker);
  if (!followed) return std::move(followed).take_error();
  if (followed->has_value()) {
    return refuse("This branch is discarded. Restore it from the original book before opening or editing it");
  }
  auto link = link_metadata(marker);
  if (!link) return std::move(link).take_error();
  if (link->has_value()) return refuse("The branch discard record needs inspection before editing");
  return {};
}

Result<void> check_branch_recovery_pending(const fs::path& folder) {
  auto record = read_branch_recovery(folder);
  if (!record) return std::move(record).take_error();
  if (record->has_value()) return refuse("Finish pending branch recovery before editing this book or World");
  return {};
}

Result<void> check_suggestion_transaction(const fs::path& folder) {
  return refuse_if_marker(folder / ".session-suggestions-transaction",
                          "Reopen this book to finish recovering its suggested edits before saving.");
}

Result<void> check_suggestion_recovery(const fs::path& folder) {
  if (auto result = check_suggestion_transaction(folder); !result) return result;
  return refuse_if_marker(folder / ".session-suggestions-recovered",
                          "Suggested edits were recovered. Reopen this book before saving so the recovered "
                          "manuscript is preserved.");
}

Result<void> ensure_no_pending_recovery(const fs::path& folder) {
  if (auto r = ensure_no_cloud_update_pending(folder); !r) return r;
  if (auto r = check_independent_copy_pending(folder); !r) return r;
  auto registry = series_registry_path();
  if (!registry) return std::move(registry).take_error();
  if (auto r = check_series_transfer_pending(*registry); !r) return r;
  registry = series_registry_path();
  if (!registry) return std::move(registry).take_error();
  if (auto r = check_promotion_restore_pending(*registry); !r) return r;
  if (auto r = check_entry_merge_pending(folder); !r) return r;
  if (auto r = read_companion_marker(folder); !r) return r;
  if (auto r = check_manuscript_import_pending(folder); !r) return r;
  if (auto r = refuse_pending_world_import(folder); !r) return r;
  if (auto r = check_branch_discarded(folder); !r) return r;
  return check_branch_recovery_pending(folder);
}

Result<void> ensure_output_outside_pending_recovery(const fs::path& target) {
  if (auto r = read_companion_marker(target); !r) return r;

  for (const fs::path& folder : path_and_ancestors(target)) {
    auto info = followed_metadata(folder);
    if (info && info->has_value() && S_ISDIR((*info)->st_mode)) {
      if (auto r = check_folder(folder); !r) return r;
    }
  }

  std::optional<fs::path> nearest = target.empty() ? fs::path(".") : without_trailing_separators(target);
  for (;;) {
    if (!nearest) return {};
    const fs::path probe = nearest->empty() ? fs::path(".") : *nearest;
    auto info = link_metadata(probe);
    if (!info) return std::move(info).take_error();
    if (info->has_value()) {
      nearest = probe;
      break;
    }
    if (nearest->empty()) return {};
    nearest = parent_of(*nearest);
  }

  auto canonical = canonical_path(*nearest);
  if (!canonical) return std::move(canonical).take_error();
  fs::path start = *canonical;
  auto info = followed_metadata(start);
  if (!info) return std::move(info).take_error();
  if (!info->has_value() || !S_ISDIR((*info)->st_mode)) {
    auto parent = parent_of(start);
    if (!parent) return refuse("The output has no parent folder");
    start = *parent;
  }
  for (const fs::path& folder : path_and_ancestors(start)) {
    if (auto r = check_folder(folder); !r) return r;
  }
  return {};
}

Result<void> probe_output_path(const fs::path& folder) {
  StorageGuard guard = storage_lock();
  if (auto gate = ensure_output_outside_pending_recovery(folder); !gate) return gate;
  return make_folders(folder);
}

}  // namespace sorvel::persistence
