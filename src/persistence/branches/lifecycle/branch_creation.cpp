/*
 * Makes a branch of an original book by copying the book folder and its World folder into a
 * staging folder and renaming that to its final name. The public entry takes the storage lock,
 * checks the request against the saved files and gathers everything it decided into one plan; a
 * helper then does the writing. Staging holds two copies, an untouched base kept per owner and one
 * merged working project that is rewritten with its own identity. Digests tie the steps together:
 * the revisions the caller named, the files as parsed, the scanned inventory, the copies and a
 * final rescan must all agree before the rename.
 */
#include "src/persistence/branches/lifecycle/branch_creation.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <system_error>

#include "json/text.hpp"
#include "model/book/book.hpp"
#include "model/world/world_document.hpp"
#include "src/persistence/branches/branch_files.hpp"
#include "src/persistence/branches/branch_owners.hpp"
#include "src/persistence/branches/referenced_files.hpp"
#include "src/persistence/branches/snapshot_inventory.hpp"
#include "src/persistence/branches/working_copy_identity.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/files/timestamp.hpp"
#include "src/persistence/files/uuid.hpp"
#include "src/persistence/recovery/recovery_gates.hpp"
#include "src/persistence/world/identities/identity_namespaces.hpp"

namespace sorvel::persistence {

namespace fs = std::filesystem;
using json::Value;

namespace {

// Counted in code points after trimming, not in bytes: 120 three-byte characters pass at 360
// bytes.
constexpr std::size_t kMaxNameCharacters = 120;

// Everything settled before the first write. `staging` and `final_folder` are siblings in the
// storage folder, so publishing is a rename within one directory. The keys of `owners` are the
// same "book" and "world" that the snapshot's files and directories carry, which is how a listed
// file finds its source root.
struct CreationPlan {
  model::BranchSnapshot snapshot;
  fs::path staging;
  fs::path final_folder;
  TransactionOwners owners;
  WorkingCopyRewrite rewrite;
};

// Fills the staging folder and publishes it. A failure returns with staging left half-built; the
// caller removes it.
Result<model::CreatedBranch> write_branch_snapshot(CreationPlan plan) {
  const fs::path base = plan.staging / "base";
  const fs::path working = plan.staging / kWorkingFolderName;
  for (const fs::path& folder : {base, base / "book", base / "world", working}) {
    if (auto made = make_branch_folder(folder); !made) return std::move(made).take_error();
  }
  // A reference into the plan, still valid after `plan.rewrite` is moved out below, because the
  // snapshot itself stays in place until the return.
  const auto& s = plan.snapshot;
  // Folders come first, so that empty ones, which no file entry would create, are kept too. The
  // base separates the owners while the working copy merges them: a World folder "maps" becomes
  // base/world/maps and Working.bookproj/maps.
  for (const auto& directory : s.directories) {
    if (auto made = make_branch_folders(base / directory.owner / directory.path); !made)
      return std::move(made).take_error();
    if (auto made = make_branch_folders(working / directory.path); !made) return std::move(made).take_error();
  }
  for (const auto& file : s.files) {
    auto source = resolve_branch_path(plan.owners.at(file.owner), file.path);
    if (!source) return std::move(source).take_error();
    const fs::path copy = base / file.owner / file.path;
    if (auto copied = copy_branch_file(*source, copy); !copied) return std::move(copied).take_error();
    // The copy is hashed, not the source, so the check covers the very bytes the base will keep.
    auto digest = hash_branch_file(copy);
    if (!digest) return std::move(digest).take_error();
    if (digest->sha256 != file.sha256 || digest->bytes != file.bytes) {
      return make_error("A source changed while the branch was being copied");
    }
    // Taken from the verified base copy, so a source edited at this moment cannot make the working
    // copy start from different bytes.
    if (auto copied = copy_branch_file(copy, working / file.path); !copied)
      return std::move(copied).take_error();
  }

  plan.rewrite.working = working;
  plan.rewrite.snapshot = s;
  if (auto rewritten = rewrite_working_copy(std::move(plan.rewrite)); !rewritten) {
    return std::move(rewritten).take_error();
  }
  for (const char* folder : {"assets", "world", "exports", "cache"}) {
    if (auto made = make_branch_folders(working / folder); !made) return std::move(made).take_error();
  }
  // The record is written from the snapshot, so its digests describe the files in the base, not
  // the rewritten working copy.
  if (auto written =
          write_new_branch_file(plan.staging / "branch.json", model::write_branch_snapshot_json(s));
      !written) {
    return std::move(written).take_error();
  }

  // The digest check above sees each listed file only at the moment it is copied. A file added
  // meanwhile is in no list, and one edited after its copy has already passed; scanning the
  // sources again and comparing both lists catches either.
  auto rescanned = scan_branch_inventory(plan.owners);
  if (!rescanned) return std::move(rescanned).take_error();
  if (rescanned->files != s.files || rescanned->directories != s.directories) {
    return make_error("Source files changed; create the branch again from the saved revision");
  }
  storage_step("branch-commit");
  std::error_code error;
  fs::rename(plan.staging, plan.final_folder, error);
  if (error) return make_error(os_error_text(error.value()));
  // The rename committed the branch: a failure to sync the storage folder after it cannot undo
  // that, so it is not answered as a failed creation (which would also remove nothing real).
  static_cast<void>(sync_folder(plan.final_folder.parent_path()));
  return model::CreatedBranch{path_display_text(plan.final_folder / kWorkingFolderName), s};
}

}  // namespace

// Decodes the name to code points, trims white space at both ends, then judges what is left. "
// Draft  " gives "Draft" with a count of 5; an empty or blank name gives 0 and is refused. A tab
// at either end is trimmed away, while one inside the name is refused as a control character.
Result<std::string> checked_branch_name(std::string_view name) {
  const char* text = name.data();
  const std::int32_t length = static_cast<std::int32_t>(name.size());
  std::vector<UChar32> characters;
  for (std::int32_t at = 0; at < length;) {
    UChar32 c;
    U8_NEXT(text, at, length, c);
    characters.push_back(c);
  }
  std::size_t first = 0;
  std::size_t last = characters.size();
  while (first < last && u_isUWhiteSpace(characters[first])) ++first;
  while (last > first && u_isUWhiteSpace(characters[last - 1])) --last;
  const std::size_t count = last - first;
  bool clean = count >= 1 && count <= kMaxNameCharacters;
  // U8_NEXT yields a negative value for malformed UTF-8, so this loop refuses broken input as well
  // as control characters.
  for (std::size_t i = first; clean && i < last; ++i) {
    const UChar32 c = characters[i];
    if (c < 0 || c <= 0x1f || (c >= 0x7f && c <= 0x9f)) clean = false;
  }
  if (!clean) return make_error("Give the branch a name of 1–120 characters");
  std::string trimmed;
  for (std::size_t i = first; i < last; ++i) {
    // The macro does no bounds check. Four bytes are enough for any code point, and negative
    // values were refused above.
    char buffer[4];
    std::int32_t size = 0;
    U8_APPEND_UNSAFE(buffer, size, characters[i]);
    trimmed.append(buffer, static_cast<std::size_t>(size));
  }
  return trimmed;
}

// The lock is held until return, and the staging folder is made only after every check has passed,
// so an earlier refusal has no staging to remove.
Result<model::CreatedBranch> create_branch(const BranchRequest& request) {
  StorageGuard guard = storage_lock();
  if (auto r = check_suggestion_recovery(request.project_path); !r) return std::move(r).take_error();
  if (auto r = ensure_no_pending_recovery(request.project_path); !r) return std::move(r).take_error();
  auto name = checked_branch_name(request.name);
  if (!name) return std::move(name).take_error();

  auto project = canonical_path(request.project_path);
  if (!project) return std::move(project).take_error();
  // A bare "world.json" has the empty parent, which no folder canonicalizes to.
  auto world_parent = parent_of(fs::path(request.world_file));
  if (!world_parent) return make_error("World folder missing");
  auto world_root = canonical_path(*world_parent);
  if (!world_root) return std::move(world_root).take_error();
  const std::string world_name = last_component(request.world_file);
  if (!json::is_valid_utf8(world_name) || world_name != "world.json") {
    return make_error("The branch needs the owning world.json file");
  }
  const fs::path world_file = *world_root / "world.json";
  if (auto regular = ensure_regular_source_file(world_file); !regular) return std::move(regular).take_error();
  auto storage = canonical_path(request.storage);
  if (!storage) return std::move(storage).take_error();
  // Storage inside either owner would put the staging files among the sources being copied and
  // scanned.
  if (path_within(*storage, *project) || path_within(*storage, *world_root)) {
    return make_error("Create branches outside the source owner folders");
  }
  TransactionOwners owners{{"book", *project}, {"world", *world_root}};

  auto manifest_value = read_branch_source_file(*project / "manifest.json");
  if (!manifest_value) return std::move(manifest_value).take_error();
  auto manifest = json::read_record<model::ProjectManifest>(manifest_value->value);
  if (!manifest) return std::move(manifest).take_error();
  if (manifest->version != "1" && manifest->version != "2") return make_error("Unsupported project manifest");
  // Trailing slashes do not matter: "assets/" is accepted as "assets", while "/" becomes empty and
  // is refused.
  auto strip = [](std::string text) {
    while (!text.empty() && text.back() == '/') text.pop_back();
    return text;
  };
  if (strip(manifest->assets_dir) != "assets" || strip(manifest->exports_dir) != "exports") {
    return make_error("Unsupported project asset or export directory");
  }
  auto book_path = resolve_branch_path(*project, manifest->book_file);
  if (!book_path) return std::move(book_path).take_error();
  auto styles_path = resolve_branch_path(*project, manifest->styles_file);
  if (!styles_path) return std::move(styles_path).take_error();
  auto styles_info = followed_metadata(*styles_path);
  if (!styles_info) return std::move(styles_info).take_error();
  // A missing style file is accepted; one that exists must parse.
  if (styles_info->has_value()) {
    auto styles_value = read_branch_json_value(*styles_path);
    if (!styles_value) return std::move(styles_value).take_error();
    if (auto styles = json::read_record<model::StylesFile>(*styles_value); !styles) {
      return std::move(styles).take_error();
    }
  }

  auto book_value = read_branch_source_file(*book_path);
  if (!book_value) return std::move(book_value).take_error();
  auto book = model::deserialize_book_value(book_value->value);
  if (!book) return std::move(book).take_error();
  if (book->metadata.experimental_branch)
    return make_error("Open the original book before creating another branch");
  if (auto canon = load_canonical_world(world_file); !canon) return std::move(canon).take_error();
  auto world_value = read_branch_source_file(world_file);
  if (!world_value) return std::move(world_value).take_error();
  auto world = json::read_record<model::World>(world_value->value);
  if (!world) return std::move(world).take_error();
  if (auto identities = check_world_identities(world_value->value); !identities) {
    return std::move(identities).take_error();
  }
  // The digests belong to the bytes just parsed, so from here on `book` and `world` are the
  // revisions the caller asked for.
  if (book_value->sha256 != request.book_sha256 || world_value->sha256 != request.world_sha256) {
    return make_error("The book or World changed; save and review the branch source again");
  }

  if (auto media = check_branch_media_sources(*book, *world, owners); !media)
    return std::move(media).take_error();
  auto inventory = scan_branch_inventory(owners);
  if (!inventory) return std::move(inventory).take_error();
  // The scan reads the folders separately from the reads above. If the manifest changed in
  // between, its listed digest differs from the one parsed, and the snapshot would mix two
  // revisions.
  if (!inventory_has_revision(inventory->files, "book", manifest->book_file, request.book_sha256) ||
      !inventory_has_revision(inventory->files, "book", "manifest.json", manifest_value->sha256) ||
      !inventory_has_revision(inventory->files, "world", "world.json", request.world_sha256)) {
    return make_error("Source revisions changed while preparing the snapshot");
  }
  auto styles_followed = followed_metadata(*styles_path);
  if (styles_followed && styles_followed->has_value()) {
    if (!inventory_lists_book_file(inventory->files, manifest->styles_file))
      return make_error("The style file is outside the snapshot's project files");
  }
  if (manifest->book_file == manifest->styles_file || manifest->book_file == "manifest.json" ||
      manifest->styles_file == "manifest.json") {
    return make_error("Project book and style paths must be distinct");
  }

  model::BranchSnapshot snapshot;
  snapshot.version = 1;
  // The first id names the branch and its folder; the last two are the original book and World,
  // which an archive restore later matches against the owners. The working copy's own ids are
  // generated separately below.
  snapshot.identity = {new_uuid_v4(), *name, book->id, world->id};
  snapshot.created_at = current_timestamp();
  snapshot.base_project_path = path_display_text(*project);
  snapshot.base_world_file = path_display_text(world_file);
  snapshot.series_id = request.series_id;
  snapshot.branch_book_id = new_uuid_v4();
  snapshot.branch_world_id = new_uuid_v4();
  snapshot.book_file = manifest->book_file;
  snapshot.book_sha256 = request.book_sha256;
  snapshot.world_sha256 = request.world_sha256;
  snapshot.files = std::move(inventory->files);
  snapshot.directories = std::move(inventory->directories);

  CreationPlan plan;
  plan.staging = *storage / (std::string(kStagingPrefix) + snapshot.identity.id);
  plan.final_folder = *storage / snapshot.identity.id;
  plan.owners = owners;
  plan.rewrite.book = book_value->value;
  plan.rewrite.world = world_value->value;
  plan.rewrite.manifest = manifest_value->value;
  plan.rewrite.old_book_id = book->id;
  plan.rewrite.old_world_id = snapshot.identity.base_world_id;
  plan.rewrite.book_title = book->metadata.title;
  plan.rewrite.world_name = world->name;
  plan.rewrite.manifest_name = manifest->name;
  plan.rewrite.book_file = manifest->book_file;
  // Moved last, because the folder names and `old_world_id` above are read from the snapshot.
  plan.snapshot = std::move(snapshot);

  // Checked before the rename, since on POSIX systems a rename may silently replace an empty
  // folder.
  auto existing = link_metadata(plan.final_folder);
  // Only something found there refuses; a look that fails goes on, and making the staging folder
  // answers with its own error.
  if (existing && existing->has_value()) return make_error("Branch destination already exists");
  if (auto made = make_branch_folder(plan.staging); !made) return std::move(made).take_error();
  // Copied out because the plan is moved into the call, and the cleanup still needs the path.
  const fs::path staging = plan.staging;
  auto created = write_branch_snapshot(std::move(plan));
  if (!created) {
    std::error_code ignored;
    // A removal error is dropped so that the caller gets the reason the creation failed.
    fs::remove_all(staging, ignored);
  }
  return created;
}

}  // namespace sorvel::persistence
