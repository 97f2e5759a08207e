/*
 * Verifies a branch folder from the outside in: layout, recorded snapshot, base files, working
 * book and World, then the base pair itself. The first mismatch ends the load with an error, and
 * later steps rely on earlier ones, so their order matters. The two state readers put the discard
 * check in front of this load, while listing and discarding call the load directly because they
 * must also handle discarded branches. The marker reader is separate and tells an absent marker
 * from an invalid one.
 */
#include "src/persistence/branches/lifecycle/branch_loading.hpp"

#include <sys/stat.h>

#include <set>
#include <utility>

#include "json/text.hpp"
#include "src/persistence/branches/branch_files.hpp"
#include "src/persistence/branches/branch_owners.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/projects/project_files.hpp"
#include "src/persistence/recovery/recovery_gates.hpp"

namespace sorvel::persistence {

namespace fs = std::filesystem;

namespace {

Result<model::World> read_branch_world(const fs::path& path) {
  auto value = read_branch_json_value(path);
  if (!value) return std::move(value).take_error();
  return json::read_record<model::World>(*value);
}

std::string text_id(const model::World& world) { return world.id; }

}  // namespace

// Reads and hashes the base files on each call; no result is kept between calls, so the cost grows
// with the size of the base.
Result<model::BranchSnapshot> load_branch_snapshot(const fs::path& project_path, const model::World* world,
                                                   LoadedBranchBooks* books) {
  StorageGuard guard = storage_lock();
  auto working = canonical_path(project_path);
  if (!working) return std::move(working).take_error();
  auto branch_folder = parent_of(*working);
  // A path that is its own parent is the file system root, which cannot lie inside a branch
  // folder.
  if (!branch_folder || *branch_folder == *working) return make_error("Branch folder missing");
  const std::string folder_name = last_component(*working);
  if (!json::is_valid_utf8(folder_name) || folder_name != kWorkingFolderName) {
    return make_error("Invalid branch project folder");
  }

  auto stored = read_branch_json_value(*branch_folder / "branch.json");
  if (!stored) return std::move(stored).take_error();
  auto snapshot = model::read_branch_snapshot_value(*stored);
  if (!snapshot) return std::move(snapshot).take_error();
  // The folder name must equal the recorded id, so a branch folder that was renamed or copied
  // under a new name does not load.
  if (snapshot->version != 1 || last_component(*branch_folder) != snapshot->identity.id) {
    return make_error("Invalid branch identity");
  }

  if (auto files = resolve_project_files(*working); !files) return make_error(files.error_text());

  auto base = resolve_branch_path(*branch_folder, "base");
  if (!base) return std::move(base).take_error();
  auto base_book = resolve_branch_path(*branch_folder, "base/book");
  if (!base_book) return std::move(base_book).take_error();
  auto base_world = resolve_branch_path(*branch_folder, "base/world");
  if (!base_world) return std::move(base_world).take_error();

  auto scanned = scan_branch_inventory(TransactionOwners{{"book", *base_book}, {"world", *base_world}});
  if (!scanned) return std::move(scanned).take_error();
  // The lists are compared whole, so a file or directory added to the base refuses the branch just
  // as a missing one does.
  if (scanned->files != snapshot->files || scanned->directories != snapshot->directories) {
    return make_error("A branch base inventory changed or is missing");
  }

  std::set<std::pair<std::string, std::string>> seen;
  for (const auto& file : snapshot->files) {
    // The owner is tested before it is used as a folder name below. The same path may occur once
    // per owner: "book" with "a.json" and "world" with "a.json" both pass, a second "book" with
    // "a.json" does not.
    if ((file.owner != "book" && file.owner != "world") || !seen.emplace(file.owner, file.path).second) {
      return make_error("Invalid snapshot inventory");
    }
    auto owner_folder = canonical_path(*base / file.owner);
    if (!owner_folder) return std::move(owner_folder).take_error();
    // Hashed again after the scan: a file changed meanwhile by another program is caught here.
    auto resolved = resolve_branch_path(*owner_folder, file.path);
    if (!resolved) return std::move(resolved).take_error();
    auto digest = hash_branch_file(*resolved);
    if (!digest) return std::move(digest).take_error();
    if (digest->sha256 != file.sha256 || digest->bytes != file.bytes) {
      return make_error("A branch base file changed or is missing");
    }
  }

  auto book_path = resolve_branch_path(*working, snapshot->book_file);
  if (!book_path) return std::move(book_path).take_error();
  auto book_read = read_branch_json(*book_path);
  if (!book_read) return std::move(book_read).take_error();
  auto book = model::deserialize_book_value(book_read->value);
  if (!book) return std::move(book).take_error();
  // The working book must have its own new id and also carry the full branch identity; a book
  // without that identity is refused even if the id fits.
  if (book->id != snapshot->branch_book_id || !book->metadata.experimental_branch ||
      !(*book->metadata.experimental_branch == snapshot->identity)) {
    return make_error("The branch book identity does not match its snapshot");
  }

  // Declared outside the block because `world` may point at it until the function returns.
  model::World read_world;
  if (world == nullptr) {
    auto value = read_branch_json_value(*working / "world.json");
    if (!value) return std::move(value).take_error();
    // The origin entry is optional: a World without it passes on its id alone, but one that is
    // present must equal the snapshot's identity. This runs only when the World is read here; one
    // handed in by the caller is held to its id.
    if (const json::Value* origin = value->find("experimentalBranch"); origin && value->is_object()) {
      auto identity = json::read_record<model::ExperimentalBranch>(*origin);
      if (!identity) return std::move(identity).take_error();
      if (!(*identity == snapshot->identity))
        return make_error("The branch World origin does not match its snapshot");
    }
    auto parsed = json::read_record<model::World>(*value);
    if (!parsed) return std::move(parsed).take_error();
    read_world = std::move(parsed).value();
    world = &read_world;
  }
  if (text_id(*world) != snapshot->branch_world_id) {
    return make_error("The branch World identity does not match its snapshot");
  }

  auto base_book_file = resolve_branch_path(*base_book, snapshot->book_file);
  if (!base_book_file) return std::move(base_book_file).take_error();
  const fs::path base_world_file = *base / "world/world.json";
  auto book_digest = hash_branch_file(*base_book_file);
  if (!book_digest) return std::move(book_digest).take_error();
  auto world_digest = hash_branch_file(base_world_file);
  if (!world_digest) return std::move(world_digest).take_error();
  // The snapshot records these two hashes apart from its file list, so a matching inventory does
  // not yet prove that they name the same book and World revision.
  if (book_digest->sha256 != snapshot->book_sha256 || world_digest->sha256 != snapshot->world_sha256) {
    return make_error("Branch base revision pair changed");
  }

  // The base book must read as a book: a base restored from an archive was never read here.
  auto base_book_read = read_branch_json(*base_book_file);
  if (!base_book_read) return std::move(base_book_read).take_error();
  auto base_owner = model::deserialize_book_value(base_book_read->value);
  if (!base_owner) return std::move(base_owner).take_error();
  auto base_world_record = read_branch_world(base_world_file);
  if (!base_world_record) return std::move(base_world_record).take_error();
  // The base keeps the ids of the originals, whereas the working copy was checked against the
  // branch's own ids above.
  if (base_owner->id != snapshot->identity.base_book_id ||
      text_id(*base_world_record) != snapshot->identity.base_world_id) {
    return make_error("Branch base owners do not match the saved revision pair");
  }
  // Filled only after the last check, so a failed load leaves the caller's struct untouched. The
  // parts are moved out, so nothing after this may use the local books.
  if (books) {
    *books = {std::move(base_book_read->bytes),
              std::move(base_book_read->value),
              std::move(book_read->bytes),
              std::move(book_read->value),
              std::make_shared<const model::Book>(std::move(book).value()),
              std::make_shared<const model::Book>(std::move(base_owner).value())};
  }
  return std::move(snapshot).value();
}

// The lock is held across both steps, so no other holder of it can discard the branch between the
// check and the load.
Result<model::BranchSnapshot> read_branch_state(const fs::path& project_path, LoadedBranchBooks* books) {
  StorageGuard guard = storage_lock();
  if (auto discarded = check_branch_discarded(project_path); !discarded)
    return std::move(discarded).take_error();
  return load_branch_snapshot(project_path, nullptr, books);
}

// Passes no place for the books, so the book files read while loading are dropped on return.
Result<model::BranchSnapshot> read_branch_state_for_world(const fs::path& project_path,
                                                          const model::World& world) {
  StorageGuard guard = storage_lock();
  if (auto discarded = check_branch_discarded(project_path); !discarded)
    return std::move(discarded).take_error();
  return load_branch_snapshot(project_path, &world);
}

// Gives three outcomes: no marker, a valid marker, or an error. Callers must not treat the error
// as "not discarded".
Result<std::optional<model::Marker>> read_branch_discard_record(const fs::path& working_copy,
                                                                const std::string& branch_id) {
  const fs::path path = working_copy / kDiscardMarkerName;
  auto info = link_metadata(path);
  if (!info) return std::move(info).take_error();
  if (!info->has_value()) return std::optional<model::Marker>();
  // A folder or other special entry under the marker's name is an error rather than an absent
  // marker.
  if (!S_ISREG((*info)->st_mode)) return make_error("Invalid branch discard record");
  auto bytes = read_whole_file(path, FileKind::Record, Links::Refuse);
  if (!bytes) return std::move(bytes).take_error();
  auto marker = json::read_text<model::Marker>(*bytes);
  if (!marker) return make_error("Invalid branch discard record");
  // A marker copied over from another branch carries that branch's id and is refused here.
  if (marker->version != 1 || marker->branch_id != branch_id)
    return make_error("Branch discard identity does not match");
  return std::optional<model::Marker>(std::move(marker).value());
}

}  // namespace sorvel::persistence
