/*
 * Follows a series from the registry to its shared World, to the retained original and its
 * receipt, and back to the one member book the original came from. Each link must hold before the
 * next is used, and the answer carries what a restore needs: the records, the original bytes, and
 * digests of the registry and the receipt. A series without a shared World or a retained original
 * is a normal empty answer, while a half-present or contradictory one is an error. The front end's
 * summary is cut from the same answer.
 */
#include "src/persistence/world/promotion/promotion_origin.hpp"

#include "json/record.hpp"
#include "json/text.hpp"
#include "model/book/book.hpp"
#include "model/feature/feature.hpp"
#include "model/series/series.hpp"
#include "model/world/world_document.hpp"
#include "src/persistence/branches/branch_base.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/reads/content_hash.hpp"
#include "src/persistence/files/reads/regular_files.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/recovery/pending_recoveries.hpp"
#include "src/persistence/series/origin_receipt_paths.hpp"
#include "src/persistence/transactions/owner_paths.hpp"
#include "src/persistence/world/promotion/canonical_world.hpp"
#include "src/persistence/world/promotion/project_documents.hpp"
#include "src/persistence/world/series_transfer/world_media_tree.hpp"

namespace sorvel::persistence {
namespace fs = std::filesystem;

namespace {

// The three forms of one read, so a digest of `bytes` also vouches for `document` and `world`.
struct ReadWorld {
  std::string bytes;
  json::Value document;
  model::World world;
};

// Both the shared World and the retained original pass through here, so both must be canonical,
// not a branch's. `digest` is ignored unless `check_digest` is set.
Result<ReadWorld> read_world_at(const TransactionOwners& owners, const std::string& relative,
                                bool check_digest, const std::string& digest) {
  auto path = resolve_transaction_path(owners, "shared", relative);
  if (!path) return std::move(path).take_error();
  if (auto r = ensure_canonical_world(*path); !r) return std::move(r).take_error();
  auto bytes = read_required_file(*path);
  if (!bytes) return std::move(bytes).take_error();
  // Compared before parsing, so a damaged backup is reported as damaged and not as a JSON error.
  if (check_digest && content_hash_hex(*bytes) != digest)
    return make_error(
        "The original World backup changed or is damaged. Keep it for inspection; nothing was restored.");
  auto document = json::parse(*bytes);
  if (!document) return std::move(document).take_error();
  auto world = model::deserialize_world_value_ref(*document);
  if (!world) return std::move(world).take_error();
  return ReadWorld{std::move(*bytes), std::move(*document), std::move(*world)};
}

}  // namespace

// Callers in this folder hold the storage lock already, and it is taken again here for the length
// of the read.
Result<std::optional<WorldOrigin>> read_world_origin(const fs::path& registry, const std::string& series_id) {
  auto guard = storage_lock();
  auto registry_bytes = read_optional_regular_file(registry);
  if (!registry_bytes) return std::move(registry_bytes).take_error();
  // The optional read keeps a missing registry apart from one that can't be read, so this message
  // can name the path.
  if (!registry_bytes->has_value()) return make_error("The required file is missing: " + registry.string());
  auto registry_value = json::parse(**registry_bytes);
  if (!registry_value) return std::move(registry_value).take_error();
  auto list = json::read_value<std::vector<model::Series>>(*registry_value);
  if (!list) return std::move(list).take_error();
  const model::Series* series = nullptr;
  // Counted rather than stopping at the first hit: zero matches and two matches are both refused
  // below, since with a repeated id the wrong series could be restored.
  int matches = 0;
  for (const model::Series& s : *list)
    if (s.id == series_id) series = &s, ++matches;
  if (matches != 1) return make_error("The series is missing or its identity is ambiguous.");
  if (!series->world_path) return std::optional<WorldOrigin>{};
  auto shared = canonical_path(*series->world_path);
  if (!shared) return make_error("Find the shared World folder before restoring the original.");
  const TransactionOwners owners{{"shared", *shared}};
  auto receipt_path = resolve_transaction_path(owners, "shared", ".world-origin/receipt.json");
  if (!receipt_path) return std::move(receipt_path).take_error();
  auto has_receipt = inspect_path(*receipt_path);
  if (!has_receipt) return std::move(has_receipt).take_error();
  // A missing receipt means "nothing retained" only if the `.world-origin` folder is missing too.
  // A folder without its receipt is an error, so that a backup isn't mistaken for no backup.
  if (!*has_receipt) {
    auto has_folder = inspect_path(*shared / ".world-origin");
    if (!has_folder) return std::move(has_folder).take_error();
    if (*has_folder)
      return make_error(
          "The retained original is missing its promotion receipt. Keep the backup for inspection.");
    return std::optional<WorldOrigin>{};
  }
  auto receipt_bytes = read_required_file(*receipt_path);
  if (!receipt_bytes) return std::move(receipt_bytes).take_error();
  auto receipt_value = json::parse(*receipt_bytes);
  if (!receipt_value) return std::move(receipt_value).take_error();
  auto receipt = read_origin_receipt(*receipt_value);
  if (!receipt) return std::move(receipt).take_error();
  // Version 2 names its source book by id and lists the captured images; version 1 is matched by
  // the source file's folder. The optional fields are proved present here for version 2, and later
  // code dereferences them without asking again.
  const bool v2 = receipt->version == 2;
  if ((receipt->version != 1 && !v2) || receipt->series_id != series_id ||
      (v2 && (!receipt->asset_hashes || !receipt->source_book_id || receipt->source_book_id->empty() ||
              !receipt->asset_directories)))
    return make_error("The original World receipt has an unsupported or conflicting identity.");

  auto shared_world = read_world_at(owners, "world.json", false, "");
  if (!shared_world) return std::move(shared_world).take_error();
  // Guards against another World having been put at the registered path since the promotion.
  if (shared_world->world.id != receipt->world_id)
    return make_error("This shared World no longer matches its promotion receipt.");
  auto original = read_world_at(owners, ".world-origin/world.json", true, receipt->source_sha256);
  if (!original) return std::move(original).take_error();

  struct Candidate {
    SeedBook seed;
    model::ProjectManifest manifest;
  };
  // Members that can't be located or loaded as a seed book are passed over, as they may have
  // nothing to do with the original. Once a seed has loaded, unreadable documents end the search
  // instead.
  std::vector<Candidate> candidates;
  for (const model::SeriesBookRef& member : series->books) {
    auto root = canonical_path(member.project_path);
    if (!root) continue;
    // For version 1, a source file `/a/book/world.json` fits just the member whose canonical root
    // is `/a/book`. A bare file name has no folder to compare, so it fits no member.
    if (!v2) {
      const fs::path source(receipt->source_file);
      if (!source.has_parent_path()) continue;
      auto folder = canonical_path(source.parent_path());
      if (!folder || *folder != *root) continue;
    }
    auto seed = load_series_seed_book(*root);
    if (!seed) continue;
    auto documents = load_project_documents(*root);
    if (!documents) return std::move(documents).take_error();
    if (v2 && documents->book.id != *receipt->source_book_id) continue;
    candidates.push_back(Candidate{std::move(*seed), std::move(documents->manifest)});
  }
  // None left means the book is gone or changed its id; two or more means the restore couldn't
  // tell which to write to.
  if (candidates.size() != 1)
    return make_error(
        "The original book is unavailable, changed identity, or appears more than once. Find its canonical "
        "series project before restoring.");
  const fs::path book_root = candidates[0].seed.identity.root;
  // Asked in both directions, since either folder could lie inside the other.
  if (path_within(book_root, *shared) || path_within(*shared, book_root))
    return make_error(
        "The original book and shared World folders overlap. Move them into separate folders before "
        "restoring.");
  // Counts the book over the whole registry, not just this series: a book listed in this series
  // and in another gives 2 and is refused.
  int memberships = 0;
  for (const model::Series& s : *list)
    for (const model::SeriesBookRef& member : s.books)
      if (auto root = canonical_path(member.project_path); root && *root == book_root) ++memberships;
  if (memberships != 1)
    return make_error(
        "The original book has ambiguous series membership. Review that membership before restoring.");
  // An existing World is reported, not refused, here; the summary shows it and the restore plan
  // turns it down.
  auto world_exists = inspect_path(book_root / "world.json");
  if (!world_exists) return std::move(world_exists).take_error();

  WorldOrigin origin;
  origin.receipt = *receipt;
  origin.book_title = candidates[0].seed.title;
  origin.book_project = book_root.string();
  origin.original_name = original->world.name;
  origin.legacy = !v2;
  origin.world_exists = *world_exists;
  origin.book = candidates[0].seed;
  origin.shared_root = *shared;
  // Digests of the exact bytes read above. A pending restore stores both, and its recovery goes on
  // only if they still match.
  origin.registry_hash = content_hash_hex(**registry_bytes);
  origin.origin_hash = content_hash_hex(*receipt_bytes);
  // Moved from here on; `original_name` was copied from the same World above and has to stay ahead
  // of this.
  origin.original_bytes = std::move(original->bytes);
  origin.original_world = std::move(original->world);
  origin.shared_world = std::move(shared_world->world);
  // Paths an image restore must not overwrite, because the book's own documents live there.
  origin.declared_files = {candidates[0].manifest.book_file, candidates[0].manifest.styles_file,
                           "manifest.json"};
  return std::optional(std::move(origin));
}

// Recoveries come first because an interrupted transfer or restore could leave the registry, book
// or shared World between two states. A hook that isn't installed is skipped.
Result<std::string> promotion_origin(const fs::path& registry, const std::string& series_id) {
  auto guard = storage_lock();
  const RecoveryHooks hooks = recovery_hooks();
  for (RecoveryHooks::RegistryRecovery step : {hooks.series_transfer, hooks.promotion_restore})
    if (step != nullptr)
      if (auto r = step(registry); !r) return std::move(r).take_error();
  auto origin = read_world_origin(registry, series_id);
  if (!origin) return std::move(origin).take_error();
  // The answer is JSON text, so "no original" is the literal null and not an empty string.
  if (!*origin) return std::string("null");
  const WorldOrigin& o = **origin;
  return json::write_compact(model::promotion_restore::PromotionOrigin{
      o.book_title, o.book_project, o.original_name, o.legacy, o.world_exists});
}

}  // namespace sorvel::persistence
