/*
 * Turns a retained original into a complete list of folders and files to write, without writing
 * anything. It checks the original and its images, compares them with the book's current images,
 * adds a backup for each distinct content to be replaced, and ends with the prepared World and a
 * history receipt. What was read and what would be written is then hashed into the review's
 * revision. Prepare and apply both call this, so the same input must give the same plan.
 */
#include "src/persistence/world/promotion/promotion_restore_plan.hpp"

#include <algorithm>
#include <map>

#include "json/record.hpp"
#include "json/text.hpp"
#include "model/world/world_document.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/reads/content_hash.hpp"
#include "src/persistence/files/uuid.hpp"
#include "src/persistence/recovery/recovery_gates.hpp"
#include "src/persistence/world/entry_changes/world_merge_store.hpp"
#include "src/persistence/world/portable_media/portable_media_check.hpp"
#include "src/persistence/world/promotion/promotion_origin.hpp"
#include "src/persistence/world/series_transfer/world_media_tree.hpp"

namespace sorvel::persistence {
namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t kRestoreLimit = 536'870'912;  // 512 MiB

// `existed` records each folder asked about, and `changes` just those to be created. `roots` is a
// reference, so the owners must outlive this plan.
struct FolderPlan {
  const TransactionOwners& roots;
  std::map<std::string, bool> existed;
  std::vector<DirectoryChange> changes;
};

// Can be called twice for one path without listing it twice. Folders are listed in the order they
// are asked for, so a parent has to be asked for before its child.
Result<void> expect_restore_folder(FolderPlan& plan, const std::string& relative) {
  auto path = resolve_transaction_path(plan.roots, "book", relative);
  if (!path) return std::move(path).take_error();
  auto present = inspect_path(*path);
  if (!present) return std::move(present).take_error();
  if (*present) {
    // The type is read through a link, so what counts is where the path leads; a target that is
    // gone is refused too.
    auto followed = followed_metadata(*path);
    if (!followed) return std::move(followed).take_error();
    if (!followed->has_value() || !S_ISDIR((*followed)->st_mode))
      return make_error("A restoration folder is occupied by a file.");
  }
  // Kept for present folders as well, because the map goes into the revision: a folder made or
  // deleted after the review then shows up as a change.
  plan.existed[relative] = *present;
  const bool listed = std::any_of(plan.changes.begin(), plan.changes.end(),
                                  [&](const DirectoryChange& c) { return c.path == relative; });
  if (!*present && !listed) plan.changes.push_back(DirectoryChange{"book", relative, false, true});
  return {};
}

// The images and folders of the `world` folder in `within` below the owner's root; none when it
// does not exist.
Result<WorldMediaTree> inventory_world_assets(const TransactionOwners& roots, const std::string& owner,
                                              const std::string& within = {}) {
  return collect_world_media_folder(roots, owner, within);
}

// The book's images now. A file where the `world` folder would be holds none: whether it is in the
// way is asked only when original images must go into that folder.
Result<WorldMediaTree> current_world_assets(const TransactionOwners& roots) {
  auto folder = resolve_transaction_path(roots, "book", "world");
  if (!folder) return std::move(folder).take_error();
  auto info = link_metadata(*folder);
  if (!info) return std::move(info).take_error();
  // Ends here with an empty tree, so a World without images can still be restored beside such a
  // file.
  if (info->has_value() && S_ISREG((*info)->st_mode)) return WorldMediaTree{};
  return inventory_world_assets(roots, "book");
}

}  // namespace

// No clock or random id is used inside. The caller supplies both, which lets the apply step repeat
// the review's plan exactly.
Result<PromotionRestorePlan> plan_promotion_restore(const fs::path& registry, const std::string& series_id,
                                                    const std::string& id_text,
                                                    const std::string& prepared_at) {
  // The identity names the history folder and the record exactly as given.
  if (!is_uuid(id_text) || !rfc3339_instant(prepared_at))
    return make_error("Invalid original World restoration review.");
  const std::string& id = id_text;
  auto found = read_world_origin(registry, series_id);
  if (!found) return std::move(found).take_error();
  if (!*found) return make_error("This series has no retained promotion original.");
  const WorldOrigin& origin = **found;
  const fs::path book_root = origin.book.identity.root;
  // An unfinished recovery in either folder could still change the files read below, so both are
  // asked before the inventory is taken.
  for (const fs::path& folder : {book_root, origin.shared_root}) {
    if (auto r = check_suggestion_recovery(folder); !r) return std::move(r).take_error();
    if (auto r = ensure_no_pending_recovery(folder); !r) return std::move(r).take_error();
  }
  if (origin.world_exists)
    return make_error(
        "This book already has its own World. Open it to review its contents; this restore will not replace "
        "it.");

  PromotionRestorePlan plan;
  plan.roots = {{"book", book_root}};
  auto current = current_world_assets(plan.roots);
  if (!current) return std::move(current).take_error();
  WorldMediaTree original;
  // A legacy receipt isn't required to list images, so the book's present images stand in for the
  // originals. They then compare as "same" further down, and a legacy restore writes no image.
  if (origin.legacy) {
    original = *current;
  } else {
    auto captured = inventory_world_assets({{"shared", origin.shared_root}}, "shared", ".world-origin");
    if (!captured) return std::move(captured).take_error();
    original = std::move(*captured);
    // Whole maps are compared, so one test catches a missing image, a changed one and an extra
    // one. The receipt's folders are sorted first, so their order there doesn't matter.
    std::map<std::string, std::string> digests;
    for (const auto& [path, bytes] : original.files) digests[path] = content_hash_hex(bytes);
    std::vector<std::string> directories = *origin.receipt.asset_directories;
    std::sort(directories.begin(), directories.end());
    if (digests != *origin.receipt.asset_hashes || directories != original.folders)
      return make_error(
          "The captured original images are missing, changed or contain unexpected files. Keep the backup "
          "for "
          "inspection; nothing was restored.");
  }
  // Missing media doesn't stop the restore; the list goes into the review for the user to see.
  const std::vector<std::string> missing =
      collect_portable_media(origin.original_world, original.files).missing;

  const std::string history = std::string(kPromotionRestoreHistory) + "/" + id;
  auto history_path = resolve_transaction_path(plan.roots, "book", history);
  if (!history_path) return std::move(history_path).take_error();
  auto history_present = inspect_path(*history_path);
  if (!history_present) return std::move(history_present).take_error();
  // The history folder must be new, so that its backups and receipt belong to this restore alone.
  if (*history_present)
    return make_error("This restoration history already exists. Review the original again.");
  FolderPlan folders{plan.roots, {}, {}};
  // The shared parent goes first and this restore's own folder second, so the parent is listed for
  // creation ahead of it.
  for (const std::string& folder : {std::string(kPromotionRestoreHistory), history})
    if (auto r = expect_restore_folder(folders, folder); !r) return std::move(r).take_error();
  for (const std::string& folder : original.folders)
    if (auto r = expect_restore_folder(folders, folder); !r) return std::move(r).take_error();

  json::Array receipt_files;
  std::vector<model::promotion_restore::Asset> assets;
  // Each original image is sorted into one of three states. Say the original has 300 bytes and the
  // book's file at that path has 200 others: the state is "replace" with `current_bytes` 200, and
  // two file changes follow, the backup of the 200 bytes and the write of the 300. With no file
  // there, the state stays "missing" and there is one change.
  for (const auto& [path, bytes] : original.files) {
    auto now = current->files.find(path);
    model::promotion_restore::Asset asset{path, "missing", bytes.size(), 0};
    if (now != current->files.end()) {
      asset.state = now->second == bytes ? "same" : "replace";
      asset.current_bytes = now->second.size();
    }
    assets.push_back(asset);
    // An unchanged image is shown in the review and counts in the revision, but needs no write,
    // backup or receipt row.
    if (asset.state == "same") continue;
    // Reached only for images that would be written, so one that already matches a declared file
    // passes.
    if (origin.declared_files.count(path))
      return make_error(
          "An original image path is also a declared manuscript or styles file. Repair the project paths "
          "before "
          "restoring; nothing was changed.");
    // Digest of the file being replaced, or none where no file is expected. It goes into the
    // change as its "before" state and also names the backup.
    std::optional<std::string> before;
    if (asset.state == "replace") {
      before = content_hash_hex(now->second);
      // Two replaced images with the same bytes share one backup.
      const std::string backup = history + "/" + *before;
      // Added ahead of the change that replaces the image. Since the name is the content's digest,
      // equal names mean equal bytes and one copy is enough.
      if (std::none_of(plan.files.begin(), plan.files.end(),
                       [&](const FileChange& c) { return c.path == backup; }))
        plan.files.push_back(FileChange{"book", backup, std::nullopt, now->second});
    }
    receipt_files.emplace_back(json::Object{{"after", json::Value(content_hash_hex(bytes))},
                                            {"before", json::to_value(before)},
                                            {"path", json::Value(path)}});
    plan.files.push_back(FileChange{"book", path, before, bytes});
  }

  // Starts from the retained bytes and goes through the normal preparation for writing. The result
  // is read back as a World, so one that can't be read fails here, before anything is written.
  auto original_document = json::parse(origin.original_bytes);
  if (!original_document) return std::move(original_document).take_error();
  auto prepared = prepare_world_value_for_write(std::move(*original_document));
  if (!prepared) return std::move(prepared).take_error();
  auto world = model::deserialize_world_value_ref(*prepared);
  if (!world) return std::move(world).take_error();
  std::string world_bytes = json::write_pretty(*prepared);
  // The digest is of the bytes to be written, not of the retained original, which the receipt
  // names separately as `originalSha256`. "before" is null because a book with a World was turned
  // away above.
  receipt_files.emplace_back(json::Object{{"after", json::Value(content_hash_hex(world_bytes))},
                                          {"before", json::Value()},
                                          {"path", json::Value("world.json")}});
  plan.files.push_back(FileChange{"book", "world.json", std::nullopt, std::move(world_bytes)});
  const std::string source_file = (origin.shared_root / ".world-origin/world.json").string();
  const json::Value receipt(json::Object{{"createdAt", json::Value(prepared_at)},
                                         {"files", json::Value(std::move(receipt_files))},
                                         {"id", json::Value(id)},
                                         {"originalSha256", json::Value(origin.receipt.source_sha256)},
                                         {"originalSource", json::Value(source_file)},
                                         {"seriesId", json::Value(series_id)},
                                         {"version", json::Value(1)}});
  // Added after the file rows are closed, so the receipt lists the images and the World but not
  // itself or the backups.
  plan.files.push_back(
      FileChange{"book", history + "/receipt.json", std::nullopt, json::write_pretty(receipt)});

  // Backups count as well as new content: replacing a 300 MiB image with one of 250 MiB makes 550
  // MiB and is refused. A total of exactly 512 MiB passes.
  std::uint64_t total = 0;
  for (const FileChange& change : plan.files) total += change.after ? change.after->size() : 0;
  if (total > kRestoreLimit)
    return make_error("The restoration and current-image backups exceed the 512 MiB limit.");

  // What recovery later compares with the registry, book, shared World and receipt it finds, so
  // these must be the values this plan was built from.
  plan.record = model::world_promotion::Record{1,
                                               series_id,
                                               id,
                                               origin.registry_hash,
                                               origin.book.identity,
                                               origin.shared_root.string(),
                                               origin.origin_hash};
  plan.directories = std::move(folders.changes);

  // Gathers what the revision stands for. Anything new that affects the plan must be added here
  // too, or it could change between review and apply unnoticed.
  json::Object current_digests, folder_map;
  for (const auto& [path, bytes] : current->files)
    current_digests.insert_or_assign(path, json::Value(content_hash_hex(bytes)));
  for (const auto& [path, existed] : folders.existed) folder_map.insert_or_assign(path, json::Value(existed));
  json::Array current_folders, folder_rows, file_rows, asset_rows;
  for (const std::string& folder : current->folders) current_folders.emplace_back(folder);
  for (const DirectoryChange& change : plan.directories) folder_rows.emplace_back(json::to_value(change));
  for (const FileChange& change : plan.files)
    file_rows.emplace_back(json::Array{json::Value(change.path), json::to_value(change.before),
                                       json::Value(content_hash_hex(change.after.value_or("")))});
  for (const auto& asset : assets) asset_rows.emplace_back(json::to_value(asset));
  // An array, so the order of its parts is part of the digest. The id enters through the record
  // and the preparation time through the receipt's digest in the file rows. The shared World is
  // included whole, so an edit to it asks for a new review although none of it is restored.
  const json::Value basis(json::Array{
      json::to_value(plan.record), json::to_value(origin.receipt),
      json::Value(content_hash_hex(origin.original_bytes)), json::Value(std::move(current_digests)),
      json::Value(std::move(current_folders)), json::Value(std::move(folder_map)),
      json::Value(std::move(folder_rows)), json::Value(std::move(file_rows)),
      json::Value(std::move(asset_rows)), model::write_world(origin.shared_world)});

  model::promotion_restore::Review& review = plan.review;
  review.series_id = series_id;
  review.id = id;
  review.prepared_at = prepared_at;
  // Equal only if each part above is equal; the apply step compares this one string instead of the
  // parts.
  review.revision = content_hash_hex(json::write_pretty(basis));
  review.book_title = origin.book_title;
  review.book_project = origin.book_project;
  review.original_name = world->name;
  review.original_id = world->id;
  review.shared_name = origin.shared_world.name;
  review.source_file = source_file;
  review.destination = (book_root / "world.json").string();
  review.current_asset_backup = (book_root / history).string();
  review.legacy = origin.legacy;
  review.entities = world->entities.size();
  review.assets = std::move(assets);
  review.missing_media = missing;
  // Moved out last, after the World's text, digest and review fields have been taken from it.
  plan.world = std::move(*prepared);
  return plan;
}

}  // namespace sorvel::persistence
