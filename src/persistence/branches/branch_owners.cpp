/*
 * Works out which book and which World a new branch starts from, and refuses a source that is
 * itself a branch or has unclear ownership. resolve_branch_owners goes under the storage lock from
 * the manifest to the book, from the series list to the World folder, and then to the World, and
 * returns their identities with digests of the bytes it read. load_canonical_world is its stricter
 * check of the World, run only on request. branch_storage_dir stands apart and finds or makes the
 * folder beside the book that holds branches.
 */
#include "src/persistence/branches/branch_owners.hpp"

#include <sys/stat.h>

#include <set>

#include "json/text.hpp"
#include "model/book/book.hpp"
#include "model/series/series.hpp"
#include "model/world/world_document.hpp"
#include "src/persistence/branches/branch_base.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/reads/book_reads.hpp"
#include "src/persistence/files/reads/content_hash.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/projects/project_files.hpp"
#include "src/persistence/recovery/pending_recoveries.hpp"
#include "src/persistence/recovery/recovery_gates.hpp"
#include "src/persistence/series/series_list.hpp"
#include "src/persistence/transactions/owner_paths.hpp"

namespace sorvel::persistence {

namespace fs = std::filesystem;

namespace {

// Asks about the entry itself, so a link counts as existing whatever it points to. A failed lookup
// is an error and not a "no".
Result<bool> entry_exists(const fs::path& path) {
  auto info = link_metadata(path);
  if (!info) return std::move(info).take_error();
  return info->has_value();
}

// The book read as a record from its parsed document, which the caller keeps. A book that does not
// read is read again from its text, so that its error names the place as it always has.
Result<model::Book> read_owner_book(std::string_view bytes, OwnerBookRead& read) {
  // The document is handed to `read` only once the record has been built from it; both failure
  // paths leave `read` as it was.
  auto document = json::parse(bytes);
  if (!document) return model::deserialize_book(bytes);
  auto book = model::deserialize_book_value(*document);
  if (!book) return model::deserialize_book(bytes);
  read.document = std::move(document).value();
  return book;
}

}  // namespace

Result<fs::path> branch_storage_dir(const std::string& project_path, bool create) {
  auto canonical = canonical_path(project_path);
  if (!canonical) return std::move(canonical).take_error();
  auto parent = parent_of(*canonical);
  // The root folder is its own parent, so equality means there is no place beside the book.
  if (!parent || *parent == *canonical) return make_error("The book has no parent folder");
  const fs::path storage = *parent / kBranchStorageName;

  auto followed = followed_metadata(storage);
  if (!followed) return std::move(followed).take_error();
  if (create && !followed->has_value()) {
    std::error_code error;
    // Makes one level only, as the parent is the book's own folder. A folder that appeared since
    // the lookup gives no error here and is judged by the checks below.
    fs::create_directory(storage, error);
    if (error) return make_error(os_error_text(error.value()));
    followed = followed_metadata(storage);
    if (!followed) return std::move(followed).take_error();
  }
  // Reached without `create` when there is no storage yet. The path is still returned, so a caller
  // must not take success as proof that the folder exists.
  if (!followed->has_value()) return storage;
  // The first lookup followed links, so a link to a folder passed it. This one looks at the entry
  // itself and refuses such a link.
  auto own = link_metadata(storage);
  if (!own) return std::move(own).take_error();
  if (!own->has_value() || !S_ISDIR((*own)->st_mode)) return make_error("Branch storage must be a regular directory");
  return storage;
}

// Returns no World, only whether this one may be branched. `folder_book` is the book already read
// from the World's own folder, or null when the caller has none to offer.
Result<void> load_canonical_world(const fs::path& world_file, const model::Book* folder_book) {
  auto folder = parent_of(world_file);
  if (!folder || folder->empty()) return make_error("The World folder is missing.");
  if (auto outside = ensure_outside_branch_base(world_file); !outside) return outside;
  // Looks one level above the World's folder: for "A/B/world.json" the file asked for is
  // "A/branch.json".
  if (auto above = parent_of(*folder)) {
    auto holds = entry_exists(*above / "branch.json");
    if (!holds) return std::move(holds).take_error();
    if (*holds) return make_error(std::string(kBranchWorldRefusal));
  }
  // Comes before the World is read, so that no content is judged while a recovery is still
  // pending.
  if (auto pending = ensure_no_pending_recovery(*folder); !pending) return pending;

  // A World is read whole at any size, as its store reads it: a World that opens can be branched.
  auto bytes = read_whole_file(world_file, FileKind::Record, Links::Refuse);
  if (!bytes) return std::move(bytes).take_error();
  auto value = json::parse(*bytes);
  if (!value) return std::move(value).take_error();
  // The key alone is enough to refuse the World; its value is not looked at.
  if (value->is_object() && value->as_object().contains("experimentalBranch")) return make_error(std::string(kBranchWorldRefusal));

  // A World kept inside a book project belongs to that book: a branch book makes it a branch World.
  auto manifest_present = entry_exists(*folder / "manifest.json");
  if (!manifest_present) return std::move(manifest_present).take_error();
  // Three cases: with a manifest and a given book, that book is asked; with a manifest only, the
  // book is found through it and read; without a manifest, the World belongs to no book project
  // and passes.
  if (*manifest_present && folder_book) {
    if (folder_book->metadata.experimental_branch) return make_error(std::string(kBranchWorldRefusal));
  } else if (*manifest_present) {
    auto manifest = resolve_project_files(*folder);
    if (!manifest) return make_error(manifest.error_text());
    auto book_path = resolve_transaction_path(TransactionOwners{{"book", *folder}}, "book", manifest->book_file);
    if (!book_path) return std::move(book_path).take_error();
    auto book_bytes = read_book_bytes(*book_path, Links::Refuse);
    if (!book_bytes) return std::move(book_bytes).take_error();
    auto book = model::deserialize_book(*book_bytes);
    if (!book) return std::move(book).take_error();
    if (book->metadata.experimental_branch) return make_error(std::string(kBranchWorldRefusal));
  }
  return {};
}

Result<model::BranchSource> resolve_branch_owners(const std::string& project_path, const fs::path& series_registry,
                                                  OwnerCheck check, OwnerBookRead* book_read) {
  // Held until the function returns, so that all the reads below, and the digests taken from them,
  // fall under one hold of the lock.
  StorageGuard guard = storage_lock();
  auto project = canonical_path(project_path);
  if (!project) return std::move(project).take_error();
  auto manifest = resolve_project_files_locked(*project);
  if (!manifest) return make_error(manifest.error_text());
  auto book_path = resolve_transaction_path(TransactionOwners{{"book", *project}}, "book", manifest->book_file);
  if (!book_path) return std::move(book_path).take_error();
  auto book_bytes = read_book_bytes(*book_path, Links::Refuse);
  if (!book_bytes) return std::move(book_bytes).take_error();
  // With `book_read` the parsed document is kept for the caller; otherwise only the record is
  // needed.
  auto book = book_read ? read_owner_book(*book_bytes, *book_read) : model::deserialize_book(*book_bytes);
  if (!book) return std::move(book).take_error();
  if (book->metadata.experimental_branch) {
    return make_error("Open the original book to create or list its branches");
  }

  auto series_list = load_series_list(series_registry);
  if (!series_list) return std::move(series_list).take_error();
  const std::vector<const model::Series*> owners = series_owning_book(*series_list, *project);
  if (owners.size() > 1) {
    return make_error("This book has more than one series owner; resolve its ownership before branching");
  }

  // The book's own folder is the default and is replaced only when its single series names a
  // World. A series without a world_path changes nothing, and the result then carries no
  // series_id.
  fs::path world_folder = *project;
  std::optional<std::string> series_id;
  if (owners.size() == 1 && owners.front()->world_path) {
    world_folder = *owners.front()->world_path;
    series_id = owners.front()->id;
  }
  const fs::path world_path = world_folder / "world.json";
  auto world_info = link_metadata(world_path);
  // A failed lookup is reported in the same words as a missing file.
  if (!world_info || !world_info->has_value()) {
    return make_error("The owning World is missing; restore or link it before branching");
  }
  const mode_t mode = (*world_info)->st_mode;
  // Must be asked before canonical_path, which resolves links and would hide that the World is
  // one.
  if (S_ISDIR(mode) || S_ISLNK(mode)) return make_error("The owning World must be a regular file");
  auto world_file = canonical_path(world_path);
  if (!world_file) return std::move(world_file).take_error();
  if (check == OwnerCheck::Full) {
    // A World kept in the book's own folder belongs to the book just read.
    const bool own_world = !series_id && world_folder == *project;
    if (auto canon = load_canonical_world(*world_file, own_world ? &*book : nullptr); !canon) {
      return std::move(canon).take_error();
    }
  }

  // load_canonical_world gives back no bytes, so the World is read here. Its id, name and digest
  // all come from this one read.
  auto world_bytes = read_whole_file(*world_file, FileKind::Record, Links::Refuse);
  if (!world_bytes) return std::move(world_bytes).take_error();
  auto world = model::world_from_json_bytes(*world_bytes);
  if (!world) return std::move(world).take_error();

  model::BranchSource source;
  source.project_path = path_display_text(*project);
  source.world_file = path_display_text(*world_file);
  source.book_id = book->id;
  source.world_id = world->id;
  source.book_title = book->metadata.title;
  source.world_name = world->name;
  source.book_sha256 = content_hash_hex(*book_bytes);
  source.world_sha256 = content_hash_hex(*world_bytes);
  source.series_id = std::move(series_id);
  // Filled last, after the title has been copied and the bytes hashed, because the moves empty
  // both. If a step after the book fails, `book_read` may hold a document but none of these
  // members, so it is complete only on success.
  if (book_read) {
    book_read->bytes = std::move(book_bytes).value();
    book_read->sha256 = source.book_sha256;
    book_read->record = std::make_shared<const model::Book>(std::move(book).value());
  }
  return source;
}

// Supplies the registry path and leaves the check and the book reading at their defaults, so the
// caller gets the source alone.
Result<model::BranchSource> resolve_branch_owners_task(const std::string& project_path) {
  auto registry = series_registry_path();
  if (!registry) return std::move(registry).take_error();
  return resolve_branch_owners(project_path, *registry);
}

}  // namespace sorvel::persistence
