/*
 * Reads a World together with the manuscripts of the books that use it, and gives what it read a
 * revision. The World is parsed first, then its owners are found, either the one branch book
 * beside it or the books led to by the series registry and the World's folder. Each owning book
 * adds its files and manuscripts to one shared WorldOwnerInspection, which also holds a content
 * hash per file read. At the end those files and the registry are read again, and a difference
 * refuses the whole result. The revision functions hash the finished inspection, as it stands or
 * as it would be after a set of file changes.
 */
#include "src/persistence/world/owners/world_owner_reading.hpp"

#include <algorithm>
#include <set>

#include "json/record.hpp"
#include "json/text.hpp"
#include "model/series/series.hpp"
#include "model/story/utf.hpp"
#include "model/style/feature_records.hpp"
#include "model/world/world_document.hpp"
#include "src/persistence/drafts/drafts_store.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/folder_walks.hpp"
#include "src/persistence/files/reads/content_hash.hpp"
#include "src/persistence/files/reads/regular_files.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/recovery/recovery_gates.hpp"
#include "src/persistence/world/identities/identity_namespaces.hpp"
#include "src/persistence/world/store/world_file_store.hpp"
#include "src/persistence/world/store/world_origin.hpp"

namespace sorvel::persistence {

namespace fs = std::filesystem;

namespace {

// The 32 MiB limit holds for the World and for the series registry, the 128 MiB one for each file
// of an owning book. The total counts the World and the book files, but not the registry.
constexpr std::uint64_t kWorldLimit = 33'554'432;    // 32 MiB
constexpr std::uint64_t kSourceLimit = 134'217'728;  // 128 MiB
constexpr std::uint64_t kTotalLimit = 536'870'912;   // 512 MiB
// The World takes the first place in the source list, so 2,047 reads are left for the files of its
// owners.
constexpr std::size_t kSourceCount = 2'048;

// A path that cannot be examined is an error, not "absent", so callers never take a failed lookup
// for a missing file.
Result<bool> path_present(const fs::path& path) {
  auto info = link_metadata(path);
  if (!info) return std::move(info).take_error();
  return info->has_value();
}

// The inspection only reads: a book with unfinished work is refused, never recovered here.
Result<void> refuse_pending_work(const fs::path& folder) {
  if (auto r = check_suggestion_recovery(folder); !r) return r;
  return ensure_no_pending_recovery(folder);
}

// Reads one file of an owner and records its hash in inspection.sources. A missing file gives an
// empty result and is still recorded, with no revision, so that check_again notices if it appears
// later. The owner's folder must already be in inspection.roots, because the path is resolved
// through it.
Result<std::optional<std::string>> read_owner_source(WorldOwnerInspection& inspection,
                                                     const std::string& owner, const std::string& relative) {
  if (inspection.sources.size() >= kSourceCount)
    return make_error("This merge exceeds the 2,048-source review limit.");
  auto path = resolve_transaction_path(inspection.roots, owner, relative);
  if (!path) return std::move(path).take_error();
  auto bytes = read_merge_source(*path, kSourceLimit);
  if (!bytes) return std::move(bytes).take_error();
  inspection.total_bytes += *bytes ? (*bytes)->size() : 0;
  // The file's size is added before the test, and a total of exactly 512 MiB still passes.
  if (inspection.total_bytes > kTotalLimit)
    return make_error("This merge exceeds the 512 MiB source review limit.");
  inspection.sources.push_back(domain::SourceRevision{
      owner, relative, *bytes ? std::optional(content_hash_hex(**bytes)) : std::nullopt});
  return bytes;
}

// The context is put before the message when the JSON has the wrong shape; a syntax error from the
// parser is passed on as it is. read_manuscript_bytes does the same.
template <class T>
Result<T> parse_as(const std::string& bytes, const std::string& context) {
  auto value = json::parse(bytes);
  if (!value) return std::move(value).take_error();
  auto read = json::read_value<T>(*value);
  if (!read) return make_error(context + read.error());
  return read;
}

// Both forms are kept because the book gives the id, title and branch, while the search for World
// references runs on the JSON value.
struct ReadManuscript {
  model::Book book;
  json::Value value;
};

Result<ReadManuscript> read_manuscript_bytes(const std::string& bytes, const std::string& context) {
  auto value = json::parse(bytes);
  if (!value) return std::move(value).take_error();
  auto book = model::deserialize_book_value(*value);
  if (!book) return make_error(context + book.error());
  return ReadManuscript{std::move(*book), std::move(*value)};
}

// Adds one owning book to the inspection: its manifest, its draft list, every manuscript in that
// list and the names of its draft files. With no expected branch the book must carry none; with no
// expected id any id that is not blank is accepted. On an error the inspection may be partly
// filled, and the caller drops it.
Result<void> inspect_owning_book(WorldOwnerInspection& inspection, const fs::path& folder,
                                 const std::optional<model::ExperimentalBranch>& expected_branch,
                                 const std::optional<std::string>& expected_book_id) {
  if (auto gate = refuse_pending_work(folder); !gate) return gate;
  // The presence of this file is enough to refuse the book; its content is not read.
  auto pending = path_present(folder / ".drafts-transaction.json");
  if (!pending) return std::move(pending).take_error();
  if (*pending) return make_error("Finish the pending draft switch before reviewing an entry merge.");
  // The key comes from the folder's path, so one folder has the same key in every inspection. The
  // sources, manuscripts and dormant file lists of the book are all tied to it. The root is
  // entered before the first read_owner_source call, which needs it.
  const std::string owner = "book-" + content_hash_hex(folder.string());
  inspection.roots[owner] = folder;

  auto manifest_bytes = read_owner_source(inspection, owner, "manifest.json");
  if (!manifest_bytes) return std::move(manifest_bytes).take_error();
  if (!*manifest_bytes) return make_error("An owning book's manifest is missing.");
  auto manifest_value = json::parse(**manifest_bytes);
  if (!manifest_value) return std::move(manifest_value).take_error();
  auto manifest = model::deserialize_project_manifest_value(*manifest_value);
  if (!manifest) return make_error("Cannot inspect an owning book's manifest: " + manifest.error());
  if (manifest->version != "1" && manifest->version != "2")
    return make_error("An owning book uses an unsupported manifest version.");

  auto active_bytes = read_owner_source(inspection, owner, manifest->book_file);
  if (!active_bytes) return std::move(active_bytes).take_error();
  if (!*active_bytes) return make_error("An owning book's active manuscript is missing.");
  auto active = read_manuscript_bytes(**active_bytes, "Cannot inspect an owning manuscript: ");
  if (!active) return std::move(active).take_error();
  const model::Book& book = active->book;
  const auto& branch = book.metadata.experimental_branch;
  // The two has_value results are compared first, so expected_branch is dereferenced only when
  // both branches exist.
  if (model::utf::trim(book.id).empty() || branch.has_value() != expected_branch.has_value() ||
      (branch && !(*branch == *expected_branch)) || (expected_book_id && *expected_book_id != book.id))
    return make_error("An owning manuscript's identity does not match its World scope.");

  // A book may have no draft list. The read is recorded even then, so a list created during the
  // inspection is noticed.
  auto drafts_bytes = read_owner_source(inspection, owner, "drafts.json");
  if (!drafts_bytes) return std::move(drafts_bytes).take_error();
  model::DraftsState drafts;
  if (*drafts_bytes) {
    auto read = parse_as<model::DraftsState>(**drafts_bytes, "Cannot inspect the draft list: ");
    if (!read) return std::move(read).take_error();
    drafts = std::move(*read);
    if (drafts.version != 1) return make_error("Resolve the draft list before reviewing an entry merge.");
  } else {
    // Without a list the book is treated as having one active draft kept in the manifest's book
    // file, and the loop below needs no special case.
    drafts.version = 1;
    drafts.active_draft_id = "draft-1";
    drafts.drafts.push_back(model::DraftMeta{"draft-1", "Draft 1", "", "", 0, manifest->book_file});
  }
  if (drafts.drafts.empty()) return make_error("Resolve the draft list before reviewing an entry merge.");

  std::set<std::string> ids, locations;
  bool active_listed = false;
  for (const model::DraftMeta& draft : drafts.drafts) {
    // The id is tested before it becomes part of a file path, and insert reports false for an id
    // seen before.
    if (!valid_draft_id(draft.id) || !ids.insert(draft.id).second)
      return make_error("An owning book has duplicate or unsafe draft identities.");
    const bool is_active = draft.id == drafts.active_draft_id;
    // The active draft lives in the manifest's book file and any other in the drafts folder: a
    // dormant "draft-2" is at "drafts/draft-2.json". A stated content file must be exactly that
    // path, and an empty one is accepted.
    const std::string location = is_active ? manifest->book_file : "drafts/" + draft.id + ".json";
    if (!draft.content_file.empty() && draft.content_file != location)
      return make_error("A draft's saved location disagrees with its identity.");
    // Different ids can still meet in one file: if the manifest's book file is
    // "drafts/draft-2.json" and draft-2 is dormant, both lead to the same path.
    if (!locations.insert(location).second) return make_error("Two drafts share one saved manuscript file.");
    OwnerManuscript m;
    m.owner = owner;
    m.path = location;
    m.draft_id = draft.id;
    m.draft_name = draft.name;
    m.active = is_active;
    // The active manuscript was read above, so it is not read or counted a second time. Its parts
    // are copied, not moved, because later turns of the loop still compare dormant drafts with
    // book.id and branch.
    if (is_active) {
      active_listed = true;
      m.bytes = **active_bytes;
      m.value = active->value;
      m.book_id = book.id;
      m.title = book.metadata.title;
      m.branch = branch;
      m.book = book;
    } else {
      auto bytes = read_owner_source(inspection, owner, location);
      if (!bytes) return std::move(bytes).take_error();
      if (!*bytes) return make_error("A dormant manuscript is missing: " + location);
      auto dormant = read_manuscript_bytes(**bytes, "Cannot inspect dormant manuscript " + location + ": ");
      if (!dormant) return std::move(dormant).take_error();
      if (dormant->book.id != book.id || dormant->book.metadata.experimental_branch != branch)
        return make_error("A dormant manuscript belongs to a different book or branch.");
      // The book is moved last, after its id, title and branch have been copied out of it.
      m.bytes = std::move(**bytes);
      m.value = std::move(dormant->value);
      m.book_id = dormant->book.id;
      m.title = dormant->book.metadata.title;
      m.branch = dormant->book.metadata.experimental_branch;
      m.book = std::move(dormant->book);
    }
    // The search needs m.value, so it comes after both branches have filled it.
    m.text_locations = find_manuscript_entry_references(m.value);
    inspection.owners.push_back(std::move(m));
  }
  // The active id may match no draft in the list, and then the loop has taken every draft for a
  // dormant one.
  if (!active_listed) return make_error("The active draft is absent from its list.");

  // The folder is compared with the list in the other direction too: a .json file there that no
  // draft accounts for refuses the book. Entries with another extension are passed over.
  auto drafts_folder = resolve_transaction_path(inspection.roots, owner, "drafts");
  if (!drafts_folder) return std::move(drafts_folder).take_error();
  std::vector<std::string> dormant_files;
  auto listed = list_folder(*drafts_folder);
  if (!listed) return std::move(listed).take_error();
  for (const FolderEntry& entry : *listed) {
    if (fs::path(entry.name).extension() != ".json") continue;
    if (!json::is_valid_utf8(entry.name)) return make_error("A dormant manuscript filename is invalid.");
    const std::string relative = "drafts/" + entry.name;
    if (!locations.count(relative))
      return make_error("A dormant manuscript is not registered in its draft list: " + relative);
    dormant_files.push_back(relative);
  }
  // These names go into the revision, so they are sorted to keep it independent of the order in
  // which the folder was listed.
  std::sort(dormant_files.begin(), dormant_files.end());
  inspection.dormant_files[owner] = std::move(dormant_files);
  return {};
}

// Drops the reason for a failure and leaves its meaning to the caller: an unresolved World path of
// a series is skipped, while an unresolved book of a matching series is an error.
std::optional<fs::path> canonical_or_none(const fs::path& path) {
  auto canonical = canonical_path(path);
  if (!canonical) return std::nullopt;
  return std::move(*canonical);
}

// An empty registry path means that there is no registry, and gives the same empty result as a
// registry file that does not exist.
Result<std::optional<std::string>> read_registry(const fs::path& registry) {
  if (registry.empty()) return std::optional<std::string>{};
  return read_merge_source(registry, kWorldLimit);
}

// Every file read again, and the registry: anything changed meanwhile refuses the inspection.
Result<void> check_again(const WorldOwnerInspection& inspection, const fs::path& registry) {
  for (const domain::SourceRevision& source : inspection.sources) {
    auto path = resolve_transaction_path(inspection.roots, source.owner, source.path);
    if (!path) return std::move(path).take_error();
    auto bytes = read_merge_source(*path, kSourceLimit);
    if (!bytes) return std::move(bytes).take_error();
    // Comparing optionals also covers presence: a file missing both times matches, while one that
    // appeared or vanished does not.
    const std::optional<std::string> now = *bytes ? std::optional(content_hash_hex(**bytes)) : std::nullopt;
    if (now != source.revision) return make_error("A merge source changed during inspection. Review again.");
  }
  auto bytes = read_registry(registry);
  if (!bytes) return std::move(bytes).take_error();
  const std::optional<std::string> now = *bytes ? std::optional(content_hash_hex(**bytes)) : std::nullopt;
  if (now != inspection.registry_revision)
    return make_error("Series ownership changed during inspection. Review again.");
  return {};
}

// The folders enter as JSON text, which only a Unicode path can be: two folders whose names
// differ only in bytes that are not Unicode would otherwise give one revision.
Result<json::Value> revision_basis(const WorldOwnerInspection& inspection,
                                   const std::vector<domain::SourceRevision>& sources) {
  json::Object roots, dormant;
  for (const auto& [key, root] : inspection.roots) {
    if (!json::is_valid_utf8(root.native())) return make_error("path contains invalid UTF-8 characters");
    roots.insert_or_assign(key, json::Value(root.native()));
  }
  // The rows keep the order of the sources, so the order of reading is part of the revision. The
  // list is a parameter so that inspection_revision_after can pass its changed copy.
  json::Array rows;
  for (const domain::SourceRevision& s : sources)
    rows.emplace_back(json::Object{{"owner", json::Value(s.owner)},
                                   {"path", json::Value(s.path)},
                                   {"revision", s.revision ? json::Value(*s.revision) : json::Value()}});
  for (const auto& [key, files] : inspection.dormant_files) {
    json::Array list;
    for (const std::string& file : files) list.emplace_back(file);
    dormant.insert_or_assign(key, json::Value(std::move(list)));
  }
  // The four parts stand at fixed places, and null marks a missing registry, which therefore
  // differs from an empty registry file, whose hash is a string.
  return json::Value(
      json::Array{json::Value(std::move(roots)), json::Value(std::move(rows)),
                  inspection.registry_revision ? json::Value(*inspection.registry_revision) : json::Value(),
                  json::Value(std::move(dormant))});
}

}  // namespace

// A missing file is an empty result, not an error, and each caller decides whether it may be
// missing. Anything other than a regular file is refused.
Result<std::optional<std::string>> read_merge_source(const fs::path& path, std::uint64_t limit) {
  auto info = link_metadata(path);
  if (!info) return make_error("Cannot inspect " + path_display_text(path) + ": " + info.error());
  if (!info->has_value()) return std::optional<std::string>{};
  if (!S_ISREG((*info)->st_mode))
    return make_error("Expected a regular merge source file: " + path_display_text(path));
  // The size is tested before any bytes are read, and the limit is passed to the read as well,
  // because the file can grow between the two steps.
  if (static_cast<std::uint64_t>((*info)->st_size) > limit)
    return make_error("Merge source exceeds its size limit: " + path_display_text(path));
  const std::string refused = "Merge source exceeds its size limit: " + path_display_text(path);
  auto bytes = read_regular_file(path, limit, FileKind::Book,
                                 RegularReadTexts{refused, "A merge source grew beyond its size limit.", ""});
  if (!bytes) return std::move(bytes).take_error();
  return std::optional(std::move(*bytes));
}

// Tells which world.json a book uses: the series one wins when both exist, the book's own is used
// when it is alone. The path is returned as built, so callers make it canonical before comparing.
// The series path is dereferenced on the word of world_json_presence, which must not report a
// series file when none was passed.
std::optional<fs::path> world_json_in_folder(const fs::path& book_folder,
                                             const std::optional<std::string>& series_world) {
  const std::optional<fs::path> shared = series_world ? std::optional<fs::path>(*series_world) : std::nullopt;
  switch (world_json_presence(book_folder, shared)) {
    case WorldJsonPresence::SeriesOnly:
    case WorldJsonPresence::Both:
      return *shared / "world.json";
    case WorldJsonPresence::BookOnly:
      return book_folder / "world.json";
    case WorldJsonPresence::Neither:
      break;
  }
  return std::nullopt;
}

// The storage lock is held until the function returns, so the first read, the search for owners
// and the final check run under one lock.
Result<WorldOwnerInspection> read_world_with_owner(const fs::path& world_file, const fs::path& registry) {
  auto guard = storage_lock();
  if (auto gate = ensure_output_outside_pending_recovery(world_file); !gate)
    return std::move(gate).take_error();
  if (world_file.filename() != "world.json")
    return make_error("Choose an authoring world.json file for entry merging.");

  WorldOwnerInspection inspection;
  auto bytes = read_merge_source(world_file, kWorldLimit);
  if (!bytes) return std::move(bytes).take_error();
  if (!*bytes) return make_error("The World file is missing.");
  auto value = json::parse(**bytes);
  if (!value) return std::move(value).take_error();
  auto world = model::deserialize_world_value_ref(*value);
  if (!world) return make_error("Cannot inspect the World: " + world.error());
  if (auto r = check_world_identities(*value); !r) return std::move(r).take_error();
  // Owners are found by comparing paths, so the World's path is made canonical here; another
  // spelling of the same file then still matches.
  auto canonical = canonical_path(world_file);
  if (!canonical) return std::move(canonical).take_error();
  auto parent = parent_of(*canonical);
  if (!parent || parent->empty()) return make_error("The World folder is missing.");
  const fs::path* folder = &*parent;
  inspection.world_file = *canonical;
  std::optional<model::ExperimentalBranch> branch;
  if (const json::Value* stated = value->find("experimentalBranch")) {
    auto read = model::deserialize_experimental_branch_value(*stated);
    if (!read) return make_error("Invalid branch identity: " + read.error());
    branch = std::move(*read);
  }

  // An empty result means an ordinary World, whose owners are looked for through the registry and
  // the World's folder.
  auto branch_book = resolve_world_branch_book_locked(inspection.world_file, *world, branch);
  if (!branch_book) return std::move(branch_book).take_error();

  auto registry_bytes = read_registry(registry);
  if (!registry_bytes) return std::move(registry_bytes).take_error();
  std::vector<model::Series> series;
  // Without a registry the series list stays empty, and the only possible owner is a book in the
  // World's own folder.
  if (*registry_bytes) {
    auto read =
        parse_as<std::vector<model::Series>>(**registry_bytes, "Cannot inspect the series registry: ");
    if (!read) return std::move(read).take_error();
    series = std::move(*read);
    inspection.registry_revision = content_hash_hex(**registry_bytes);
  }

  // The World is entered before its owners: total_bytes is assigned here and only added to
  // afterwards. The hash and size are taken before the bytes are moved away, and the id before the
  // world is.
  inspection.roots[std::string(kWorldOwner)] = *folder;
  inspection.sources.push_back(
      domain::SourceRevision{std::string(kWorldOwner), "world.json", content_hash_hex(**bytes)});
  inspection.total_bytes = (*bytes)->size();
  inspection.world_bytes = std::move(**bytes);
  inspection.world_document = std::move(*value);
  inspection.world_id = world->id;
  inspection.world = std::move(*world);

  if (*branch_book) {
    // A branch's working World is owned by the branch book beside it, and by nothing else.
    const model::Book& owner = (*branch_book)->book;
    if (!owner.metadata.experimental_branch) return make_error("The branch book identity is missing.");
    if (auto r = inspect_owning_book(inspection, *folder, owner.metadata.experimental_branch, owner.id); !r)
      return std::move(r).take_error();
  } else {
    // A book can be reached both through a series and through the World's folder; the set keeps it
    // once. Its order by path also fixes the order of reading, and with it the revision.
    std::set<fs::path> books;
    for (const model::Series& one : series) {
      if (!one.world_path) continue;
      auto shared = canonical_or_none(fs::path(*one.world_path) / "world.json");
      if (!shared || *shared != inspection.world_file) continue;
      for (const model::SeriesBookRef& member : one.books) {
        auto book = canonical_or_none(member.project_path);
        // The series shares this World, so a member that cannot be found stops the inspection
        // instead of being left out of the owners.
        if (!book) return make_error("An owning series book is missing: " + member.project_path);
        books.insert(*book);
      }
    }
    auto manifest = path_present(*folder / "manifest.json");
    if (!manifest) return std::move(manifest).take_error();
    if (*manifest) books.insert(*folder);
    // The set holds candidates. Each one is kept only if the World it really uses, given its
    // series, is the one being inspected.
    for (const fs::path& book : books) {
      const model::Series* member_of = nullptr;
      int memberships = 0;
      for (const model::Series& one : series)
        for (const model::SeriesBookRef& member : one.books)
          if (auto listed = canonical_or_none(member.project_path); listed && *listed == book) {
            // The break after the first match counts a series once even if it lists the book
            // twice. The whole registry is searched, including series that share another World.
            if (member_of != &one) ++memberships;
            member_of = &one;
            break;
          }
      if (memberships > 1)
        return make_error(
            "An owning book belongs to more than one series. Resolve its ownership before merging entries.");
      // Take a book with its own world.json in a series whose shared World also exists. When the
      // book's own file is inspected, the shared path is returned here, the comparison fails and
      // the book is not an owner.
      auto uses = world_json_in_folder(book, member_of ? member_of->world_path : std::nullopt);
      if (!uses) continue;
      auto canonical = canonical_or_none(*uses);
      if (!canonical || *canonical != inspection.world_file) continue;
      if (auto r = inspect_owning_book(inspection, book, std::nullopt, std::nullopt); !r)
        return std::move(r).take_error();
    }
  }
  // The check comes after the last owner has been read, so that it covers every recorded source.
  if (auto r = check_again(inspection, registry); !r) return std::move(r).take_error();
  return inspection;
}

Result<std::string> inspection_revision(const WorldOwnerInspection& inspection) {
  auto basis = revision_basis(inspection, inspection.sources);
  if (!basis) return std::move(basis).take_error();
  return content_hash_hex(json::write_compact(*basis));
}

// Foretells the revision that an inspection would have once the changes are written, without
// writing them. Roots, registry and dormant file lists are taken over unchanged, so it fits
// changes to the contents of files already inspected.
Result<std::string> inspection_revision_after(const WorldOwnerInspection& inspection,
                                              const std::vector<FileChange>& changes) {
  std::vector<domain::SourceRevision> sources = inspection.sources;
  for (const FileChange& change : changes) {
    const domain::SourceRevision* found = domain::find_owner_file(sources, change.owner, change.path);
    if (!found) return make_error("A merge output is not a reviewed source.");
    // The lookup gives a pointer to a const element of the local copy; its distance from the start
    // is the index of the element to change.
    domain::SourceRevision& source = sources[static_cast<std::size_t>(found - sources.data())];
    // The copy is updated as the loop goes, so a second change to the same file must name the
    // first one's result as its before revision. A change with no new content leaves the source
    // without a revision, as for a missing file.
    if (source.revision != change.before) return make_error("A merge output has the wrong before revision.");
    source.revision = change.after ? std::optional(content_hash_hex(*change.after)) : std::nullopt;
  }
  auto basis = revision_basis(inspection, sources);
  if (!basis) return std::move(basis).take_error();
  return content_hash_hex(json::write_compact(*basis));
}

}  // namespace sorvel::persistence
