/*
 * Gathers a World file and the manuscripts of the books that use it, active and dormant drafts
 * alike, into one inspection, and condenses that into a revision hash. Books come from the World's
 * own folder and from the series in the registry, and both ways lead through the same step, which
 * adds a book once. The revision can be computed for the inspection as read, or for the state that
 * a set of file changes would leave. Both use the same recipe, so the two can be compared.
 */
#include "src/persistence/world_entry_changes/world_entry_owners.hpp"

#include <set>

#include "json/text.hpp"
#include "src/persistence/drafts/drafts_store.hpp"
#include "src/persistence/files/content_hash.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/regular_files.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/recovery/pending_recoveries.hpp"
#include "src/persistence/recovery/recovery_gates.hpp"
#include "src/persistence/series/series_list.hpp"

namespace sorvel::persistence {

namespace fs = std::filesystem;

namespace {

// The series registry is read under this limit too.
constexpr std::uint64_t kWorldLimit = 33'554'432;        // 32 MiB
constexpr std::uint64_t kManuscriptLimit = 134'217'728;  // 128 MiB

// Keeps "not there" (false) apart from "could not be looked up" (an error), so a failed lookup is
// not taken for absence.
Result<bool> path_present(const fs::path& path) {
  auto info = link_metadata(path);
  if (!info) return std::move(info).take_error();
  return info->has_value();
}

Result<void> open_folder(const fs::path& folder) {
  if (auto r = check_pending_recoveries(folder); !r) return std::move(r).take_error();
  return ensure_no_pending_recovery(folder);
}

// `path` is relative to `root` and is stored in that form, since file changes are later matched by
// owner and relative path. The exact bytes are kept beside the parsed value because the revision
// hashes them.
Result<OwnerManuscript> read_manuscript(const std::string& owner, const fs::path& root,
                                        const std::string& path) {
  auto bytes = read_file_limited(root / path, kManuscriptLimit);
  if (!bytes) return std::move(bytes).take_error();
  auto value = json::parse(*bytes);
  if (!value) return make_error("Cannot inspect manuscript references: " + value.error());
  auto book = model::deserialize_book_value(*value);
  if (!book) return make_error("Cannot inspect manuscript references: " + book.error());
  OwnerManuscript m;
  m.owner = owner;
  m.path = path;
  m.book_id = book->id;
  m.title = book->metadata.title;
  m.branch = book->metadata.experimental_branch;
  m.bytes = std::move(*bytes);
  m.value = std::move(*value);
  return m;
}

Result<void> add_book(WorldOwnerInspection& inspection, const fs::path& folder) {
  auto canonical = canonical_path(folder);
  if (!canonical) return std::move(canonical).take_error();
  // The owner name comes from the canonical path, so a book reached through a link or through two
  // series gets the same name and is skipped the second time.
  const std::string owner = "book-" + content_hash_hex(canonical->string());
  if (inspection.roots.count(owner)) return {};
  // The World's own folder passed this gate before the inspection began; other book folders have
  // not.
  if (*canonical != inspection.world_file.parent_path())
    if (auto gate = open_folder(*canonical); !gate) return gate;
  inspection.roots[owner] = *canonical;
  auto book_file = locate_book_file(*canonical);
  if (!book_file) return std::move(book_file).take_error();
  const std::string active_path = book_file->lexically_relative(*canonical).generic_string();
  const auto drafts = load_drafts_index(*canonical);
  auto active = read_manuscript(owner, *canonical, active_path);
  if (!active) return std::move(active).take_error();
  active->active = true;
  if (drafts) {
    active->draft_id = drafts->active_draft_id;
    for (const auto& d : drafts->drafts)
      if (d.id == drafts->active_draft_id) active->draft_name = d.name;
  }
  // The active manuscript goes first and the others follow in the order of the drafts index; the
  // revision depends on this order.
  inspection.owners.push_back(std::move(*active));
  if (!drafts) return {};
  for (const model::DraftMeta& draft : drafts->drafts) {
    // The active draft was already read through the book file, so reading its draft entry as well
    // would list it twice.
    if (draft.id == drafts->active_draft_id || draft.content_file.empty()) continue;
    auto file = resolve_draft_file(*canonical, draft.id);
    if (!file) return std::move(file).take_error();
    auto present = path_present(*file);
    if (!present) return std::move(present).take_error();
    // A draft that is listed but has no file is passed over, whereas one that exists and cannot be
    // read fails the inspection.
    if (!*present) continue;
    auto dormant = read_manuscript(owner, *canonical, file->lexically_relative(*canonical).generic_string());
    if (!dormant) return std::move(dormant).take_error();
    dormant->draft_id = draft.id;
    dormant->draft_name = draft.name;
    inspection.owners.push_back(std::move(*dormant));
  }
  return {};
}

}  // namespace

// The lock is held to the end, so the World, the registry and the manuscripts belong to one state
// of the storage. A member book that cannot be read fails the whole inspection and is not left out
// of it.
Result<WorldOwnerInspection> read_world_with_owner(const fs::path& world_file, const fs::path& registry) {
  auto guard = storage_lock();
  if (world_file.filename() != "world.json") return make_error("Choose this World's world.json file.");
  auto parent = parent_of(world_file);
  if (!parent || parent->empty()) return make_error("The World folder is missing.");
  auto folder = canonical_path(*parent);
  if (!folder) return std::move(folder).take_error();
  if (auto gate = open_folder(*folder); !gate) return std::move(gate).take_error();
  WorldOwnerInspection inspection;
  // Built from the canonical folder; `add_book` compares book folders with its parent, which works
  // only if both are canonical.
  inspection.world_file = *folder / "world.json";
  inspection.roots[std::string(kWorldOwner)] = *folder;
  auto bytes = read_file_limited(inspection.world_file, kWorldLimit);
  if (!bytes) return std::move(bytes).take_error();
  auto value = json::parse(*bytes);
  if (!value) return std::move(value).take_error();
  inspection.world_bytes = std::move(*bytes);
  inspection.world_document = std::move(*value);
  if (const json::Value* id = inspection.world_document.find("id"); id && id->is_string())
    inspection.world_id = id->as_string();

  // The book whose own folder holds the World.
  for (const char* marker : {"manifest.json", "book.json"}) {
    auto present = path_present(*folder / marker);
    if (!present) return std::move(present).take_error();
    if (*present) {
      if (auto added = add_book(inspection, *folder); !added) return std::move(added).take_error();
      // Either marker is enough to make the folder a book, so the second is not looked at after
      // the first is found.
      break;
    }
  }
  // The member books of every series that shares it.
  if (!registry.empty()) {
    auto present = path_present(registry);
    if (!present) return std::move(present).take_error();
    if (*present) {
      auto registry_bytes = read_file_limited(registry, kWorldLimit);
      if (!registry_bytes) return std::move(registry_bytes).take_error();
      // Goes into the revision, so any change to the registry file changes it, even one that
      // leaves these books alone.
      inspection.registry_digest = content_hash_hex(*registry_bytes);
      auto series = read_series_file(registry);
      if (!series) return std::move(series).take_error();
      for (const model::Series& one : *series) {
        // Both the path as given and the canonical one are offered for the comparison with the
        // series.
        if (!series_uses_world_file(world_file, inspection.world_file, one)) continue;
        for (const model::SeriesBookRef& book : sorted_series_members(one))
          if (auto added = add_book(inspection, fs::path(book.project_path)); !added)
            return std::move(added).take_error();
      }
    }
  }
  return inspection;
}

namespace {
// `manuscript_digests` must run parallel to the inspection's owners. Writing the parts as JSON
// keeps their borders: "ab", "c" and "a", "bc" hash differently. The draft id and the active flag
// are included, so making another draft active changes the revision even when no text changed.
std::string revision_of(const WorldOwnerInspection& inspection, const std::string& world_digest,
                        const std::vector<std::string>& manuscript_digests) {
  json::Array pinned;
  pinned.emplace_back(std::string("entry-change-owners"));
  pinned.emplace_back(world_digest);
  pinned.emplace_back(inspection.registry_digest);
  for (const auto& [owner, root] : inspection.roots) {
    pinned.emplace_back(owner);
    pinned.emplace_back(root.string());
  }
  for (std::size_t i = 0; i < inspection.owners.size(); ++i) {
    const OwnerManuscript& m = inspection.owners[i];
    pinned.emplace_back(json::Array{json::Value(m.owner), json::Value(m.path), json::Value(m.draft_id),
                                    json::Value(m.active), json::Value(manuscript_digests[i])});
  }
  return content_hash_hex(json::write_compact(json::Value(std::move(pinned))));
}
}  // namespace

std::string inspection_revision(const WorldOwnerInspection& inspection) {
  std::vector<std::string> digests;
  for (const OwnerManuscript& m : inspection.owners) digests.push_back(content_hash_hex(m.bytes));
  return revision_of(inspection, content_hash_hex(inspection.world_bytes), digests);
}

// Gives the revision that a fresh inspection would have once `changes` are written, provided that
// nothing else has changed. Nothing is written here; only the digests of the changed files are
// replaced.
Result<std::string> inspection_revision_after(const WorldOwnerInspection& inspection,
                                              const std::vector<FileChange>& changes) {
  std::string world = content_hash_hex(inspection.world_bytes);
  std::vector<std::string> digests;
  for (const OwnerManuscript& m : inspection.owners) digests.push_back(content_hash_hex(m.bytes));
  for (const FileChange& change : changes) {
    // Points at the digest to replace. `digests` does not grow inside this loop, so the pointer
    // stays valid.
    std::string* slot = nullptr;
    std::string current;
    if (change.owner == kWorldOwner && change.path == "world.json") {
      slot = &world;
    } else {
      for (std::size_t i = 0; i < inspection.owners.size(); ++i)
        if (inspection.owners[i].owner == change.owner && inspection.owners[i].path == change.path)
          slot = &digests[i];
    }
    // Only files that the inspection has read may change, because no earlier digest exists for
    // others.
    if (!slot) return make_error("A merge output is not a reviewed source.");
    // Compared with the digest as the earlier changes left it, so two changes to one file must
    // chain: if the first turns A into B, the second must name the hash of B as its `before`.
    if (!change.before || *change.before != *slot)
      return make_error("A merge output has the wrong before revision.");
    // A change without new content would be a deletion; it is refused for the World file as well.
    if (!change.after) return make_error("Merge cannot delete a manuscript");
    *slot = content_hash_hex(*change.after);
  }
  return revision_of(inspection, world, digests);
}

}  // namespace sorvel::persistence
