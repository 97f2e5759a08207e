/*
 * Compares an experimental branch with its canon book and World, using the base copy kept beside
 * the branch as the common starting point, and returns the branch's changes with a revision hash.
 * The outer functions load the branch, resolve the owners and hand the documents they have already
 * parsed to the comparison, which moves out of them. Drafts are compared first as one unit, then
 * the remaining files one by one. Each parsed file must match the hash in its inventory, and both
 * live trees are scanned again at the end. A separate writer turns the result into JSON.
 */
#include "src/persistence/branches/acceptance/branch_comparison.hpp"

#include <map>
#include <set>

#include "json/record.hpp"
#include "json/text.hpp"
#include "model/book/book.hpp"
#include "model/world/world_document.hpp"
#include "src/persistence/branches/acceptance/branch_acceptance.hpp"
#include "src/persistence/branches/branch_drafts.hpp"
#include "src/persistence/branches/branch_files.hpp"
#include "src/persistence/branches/lifecycle/branch_loading.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/reads/book_reads.hpp"
#include "src/persistence/files/reads/content_hash.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/projects/project_files.hpp"
#include "src/persistence/recovery/recovery_gates.hpp"

namespace sorvel::persistence {

namespace fs = std::filesystem;
using json::Value;

namespace {

using FileKey = std::pair<std::string, std::string>;
using Inventory = std::vector<model::SnapshotFile>;

// Returns a pointer into the given inventory, or null when the owner and path are not listed. The
// inventory must not be changed while the pointer is in use.
const model::SnapshotFile* find_entry(const Inventory& files, const FileKey& key) {
  for (const auto& file : files) {
    if (file.owner == key.first && file.path == key.second) return &file;
  }
  return nullptr;
}

// With `known`, a file that still holds the known bytes is answered with the known document
// (moved out of it) and `*took_known` is set.
Result<Value> read_compared_json(const OwnerRoots& roots, const model::SnapshotFile& entry,
                                 std::string* kept_bytes = nullptr, OwnerBookRead* known = nullptr,
                                 bool* took_known = nullptr) {
  auto path = resolve_transaction_path(roots, entry.owner, entry.path);
  if (!path) return std::move(path).take_error();
  auto bytes = read_book_bytes(*path, Links::Refuse);
  if (!bytes) return std::move(bytes).take_error();
  // The same bytes as the owner check's, whose digest it took, are not hashed again.
  const bool same_as_known = known && !known->document.is_null() && known->bytes == *bytes;
  // A known document may come without a digest. The bytes are then hashed here even though they
  // are the same.
  const bool digest_known = same_as_known && !known->sha256.empty();
  // The content must still have the hash recorded by the scan. Otherwise the changes would
  // describe bytes that the revision, built from the same inventory, does not cover.
  if ((digest_known ? known->sha256 : content_hash_hex(*bytes)) != entry.sha256) {
    return make_error("A compared file changed while it was being read");
  }
  // The document is moved out, so a known read can serve one call only. The flag lets the caller
  // see that the owner check's result applies to this very document.
  if (same_as_known) {
    if (took_known) *took_known = true;
    if (kept_bytes) *kept_bytes = std::move(bytes).value();
    return std::move(known->document);
  }
  auto value = json::parse(*bytes);
  if (!value) return make_error("Cannot compare " + entry.path + ": " + value.error());
  if (kept_bytes) *kept_bytes = std::move(bytes).value();
  return std::move(value).value();
}

// substr cuts the length down to what is there, so a text shorter than the prefix compares unequal
// and needs no size check.
bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}
// The size check must come first: for a shorter text the subtraction would wrap around and substr
// would throw.
bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Decides between a diff inside the document and a comparison by size and hash. For the World only
// world.json is opened. For the book it is the manuscript file under any name, JSON files at the
// top level and JSON files under drafts/: notes.json and drafts/a.json qualify, assets/a.json does
// not.
bool is_compared_json(const FileKey& key, const std::string& book_file) {
  if (key.first == "world") return key.second == "world.json";
  if (key.second == book_file) return true;
  if (!ends_with(key.second, ".json")) return false;
  return key.second.find('/') == std::string::npos || starts_with(key.second, "drafts/");
}

// Applies to the book owner only; a file named desk.json under the World is still compared.
bool excluded(const FileKey& key) {
  if (key.first != "book") return false;
  const auto& p = key.second;
  return p == "desk.json" || p == "provenance.json" || p == "manifest.json" || starts_with(p, "provenance/");
}

// Stands in for the content of a file that is not opened, so that a diff can tell two versions
// apart without loading them.
Value digest_value(const model::SnapshotFile& entry) {
  return Value(json::Object{{"bytes", Value(static_cast<unsigned long long>(entry.bytes))},
                            {"sha256", Value(entry.sha256)}});
}

// The drafts were read with their documents moved into the draft list: each manuscript with
// its document, in list order.
template <typename Check>
Result<void> check_each_manuscript(const DraftManuscripts& drafts, Check check) {
  // Every list element needs a manuscript under its id, because at throws when there is none. This
  // must therefore run before the manuscripts are cleared and before the list is moved away. The
  // first failing check ends the loop.
  for (const Value& element : drafts.list_value["drafts"].as_array()) {
    const DraftManuscript& manuscript = drafts.manuscripts.at(element["id"].as_string());
    if (auto checked = check(manuscript, element["content"]); !checked) return checked;
  }
  return {};
}

// A manuscript whose bytes the branch's loading already read as the branch's `Book` is not read
// as a record again.
Result<void> check_manuscript_owners(const DraftManuscripts& drafts, const model::BranchSnapshot& snapshot,
                                     bool branch_side) {
  return check_each_manuscript(
      drafts, [&](const DraftManuscript& manuscript, const Value& document) -> Result<void> {
        if (manuscript.owner_checked) return {};
        auto book = model::deserialize_book_value(document);
        if (!book) return make_error("A draft manuscript is invalid: " + book.error());
        // The branch side must carry the branch's book id and a mark equal to the branch identity.
        // Base and canon must carry the original book id and no mark at all, so a branch
        // manuscript that ended up in canon is refused here.
        const std::string& owner = branch_side ? snapshot.branch_book_id : snapshot.identity.base_book_id;
        const auto& mark = book->metadata.experimental_branch;
        const bool mark_fits = branch_side ? (mark && *mark == snapshot.identity) : !mark;
        if (book->id != owner || !mark_fits)
          return make_error("A draft manuscript does not match its book owner");
        return {};
      });
}

// The order of the entries is part of the text, so two scans give the same revision only if they
// list the same files in the same order.
void append_files(std::string& out, const Inventory& files) {
  out += '[';
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (i) out += ',';
    json::write_compact(files[i], out);
  }
  out += ']';
}

// Folders are listed apart from files, so a change in the folder list alone gives another
// revision.
void append_folders(std::string& out, const std::vector<model::SnapshotDirectory>& folders) {
  out += '[';
  for (std::size_t i = 0; i < folders.size(); ++i) {
    if (i) out += ',';
    json::write_compact(folders[i], out);
  }
  out += ']';
}

std::string comparison_revision(const model::BranchSnapshot& s, const BranchInventory& branch,
                                const BranchInventory& canon, const std::optional<std::string>& series) {
  // Hashes one array with fixed positions: the number 2, the identity, the snapshot's two hashes,
  // then files and folders of the branch, files and folders of canon, and the series or null.
  // Canon entries are included, so an edit to canon gives a new revision even when the branch did
  // not change.
  std::string text = "[2,";
  json::write_compact(s.identity, text);
  text += ',';
  json::append_quoted(text, s.book_sha256);
  text += ',';
  json::append_quoted(text, s.world_sha256);
  text += ',';
  append_files(text, branch.files);
  text += ',';
  append_folders(text, branch.directories);
  text += ',';
  append_files(text, canon.files);
  text += ',';
  append_folders(text, canon.directories);
  text += ',';
  if (series) {
    json::append_quoted(text, *series);
  } else {
    text += "null";
  }
  text += ']';
  return content_hash_hex(text);
}

void add_changes(std::vector<ComparedChange>& out, std::vector<domain::BranchChange> changes,
                 ChangeKind kind, const std::string& prefix, const Value* branch, const Value* base,
                 bool drop_wiki_order) {
  // One index serves the whole loop, since branch and base stay the same documents for every
  // change in it.
  domain::ChangePathIndex index;
  for (auto& change : changes) {
    // Drops only a reordering of the wiki page list itself, a path of exactly the field wikiPages
    // followed by an order segment. Longer paths that lead into a page are kept.
    if (drop_wiki_order && change.path.size() == 2 &&
        change.path[0].kind == domain::ChangePathSegment::Kind::Field && change.path[0].text == "wikiPages" &&
        change.path[1].kind == domain::ChangePathSegment::Kind::Order) {
      continue;
    }
    auto labels = domain::change_path_labels(change.path, branch, base, index);
    // Elements of a braced list are evaluated from left to right, so the label is built from the
    // path labels before they are moved. Putting the moved labels first would leave change_label
    // with a moved-from list.
    out.push_back({kind, domain::change_label(prefix, labels), std::move(labels), std::move(change)});
  }
}

}  // namespace

std::string_view change_kind_text(ChangeKind kind) {
  switch (kind) {
    case ChangeKind::json:
      return "json";
    case ChangeKind::file:
      return "file";
    case ChangeKind::drafts:
      return "drafts";
  }
  // Reached only by a value that none of the cases handles.
  return "json";
}

// Makes a three-way comparison of base, branch and canon. Documents passed in through reuse are
// consumed: the caller must not use the books of the loaded branch or the canon document
// afterwards.
Result<BranchComparison> compare_branch(const fs::path& working_folder, const fs::path& canon_book_folder,
                                        const fs::path& canon_world_file,
                                        const std::optional<std::string>& expected_series,
                                        ComparisonReuse reuse) {
  StorageGuard guard = storage_lock();
  LoadedBranch own;
  // Without a loaded branch, one is read into a local that lives as long as this call, so the
  // references taken below stay valid either way.
  if (!reuse.loaded) {
    auto snapshot = read_branch_state(working_folder, &own.books);
    if (!snapshot) return std::move(snapshot).take_error();
    own.snapshot = std::move(snapshot).value();
    reuse.loaded = &own;
  }
  const model::BranchSnapshot& s = reuse.loaded->snapshot;
  LoadedBranchBooks& loaded = reuse.loaded->books;
  // The series recorded in the branch must equal the one the caller resolved now, and that
  // includes both being absent.
  if (s.series_id != expected_series) {
    return make_error("The original World's sharing scope changed; resolve its ownership before comparing");
  }
  auto working = canonical_path(working_folder);
  if (!working) return std::move(working).take_error();
  auto branch_folder = parent_of(*working);
  if (!branch_folder) return make_error("Branch base is missing");
  // The base copy lies next to the working folder. For a working folder /b/one/work the roots are
  // /b/one/base/book and /b/one/base/world.
  const OwnerRoots base_roots{{"book", *branch_folder / "base/book"},
                              {"world", *branch_folder / "base/world"}};
  // In the branch, book and World share one folder, so both owners point to the same root. Canon
  // has a separate root for each owner.
  const OwnerRoots branch_roots{{"book", *working}, {"world", *working}};
  auto world_parent = parent_of(canon_world_file);
  if (!world_parent) return make_error("Canon World folder missing");
  auto canon_world_root = canonical_path(*world_parent);
  if (!canon_world_root) return std::move(canon_world_root).take_error();
  auto canon_book_root = canonical_path(canon_book_folder);
  if (!canon_book_root) return std::move(canon_book_root).take_error();
  const OwnerRoots canon_roots{{"book", *canon_book_root}, {"world", *canon_world_root}};

  auto manifest = resolve_project_files_locked(*canon_book_root);
  if (!manifest) return make_error(manifest.error_text());
  // The manuscript is looked up under the same relative name on all three sides, so a renamed
  // canon file could not be paired with its base and branch versions.
  if (manifest->book_file != s.book_file) {
    return make_error("The original manuscript file moved within its project; relink before comparing");
  }
  // These two scans are the reference for the rest of the call: reads are checked against their
  // hashes, the revision is built from them, and the scans at the end must equal them.
  auto branch_scan = scan_branch_inventory(branch_roots);
  if (!branch_scan) return std::move(branch_scan).take_error();
  auto canon_scan = scan_branch_inventory(canon_roots);
  if (!canon_scan) return std::move(canon_scan).take_error();

  const auto* canon_book_entry = find_entry(canon_scan->files, {"book", s.book_file});
  if (!canon_book_entry) return make_error("Canon book missing");
  std::string canon_book_bytes;
  // The owner check read this book as a `Book` of no branch; the id is checked below.
  bool canon_owner_checked = false;
  // canon_owner_checked turns true only when the known document was actually taken. If the file
  // differs from what the owner check read, it is parsed afresh and its manuscript still has to
  // pass the owner check below.
  auto canon_book = read_compared_json(canon_roots, *canon_book_entry, &canon_book_bytes, reuse.canon_book,
                                       &canon_owner_checked);
  if (!canon_book) return std::move(canon_book).take_error();
  const auto* canon_world_entry = find_entry(canon_scan->files, {"world", "world.json"});
  if (!canon_world_entry) return make_error("Canon World missing");
  auto canon_world = read_compared_json(canon_roots, *canon_world_entry);
  if (!canon_world) return std::move(canon_world).take_error();
  // The record built here is used only for its success; the diff works on the raw JSON value.
  if (auto world = model::deserialize_world_value_ref(*canon_world); !world) {
    return make_error("Current canon World is invalid: " + world.error());
  }
  const Value& book_id = (*canon_book)["id"];
  const Value& world_id = (*canon_world)["id"];
  // The string tests come before as_string, which needs a string. The last condition refuses a
  // canon book that carries a branch mark, as a branch's own manuscript would.
  if (!book_id.is_string() || book_id.as_string() != s.identity.base_book_id || !world_id.is_string() ||
      world_id.as_string() != s.identity.base_world_id ||
      (*canon_book)["metadata"].find("experimentalBranch")) {
    return make_error("Current canon does not match the branch's original book and World owners");
  }

  BranchComparison out;
  out.branch_id = s.identity.id;
  out.book_id = s.identity.base_book_id;
  out.world_id = s.identity.base_world_id;
  out.series_id = expected_series;
  // Title and ids have to be read from the canon book before its document is moved into the draft
  // reader further down.
  const Value& title = (*canon_book)["metadata"]["title"];
  out.book_title = title.is_string() ? title.as_string() : std::string();
  const Value& name = (*canon_world)["name"];
  out.world_name = name.is_string() ? name.as_string() : std::string();

  // Drafts, as one unit. The three book files were each parsed once above; the draft reader
  // takes those documents while the files still hold the same bytes.
  auto base_drafts = read_draft_manuscripts(
      base_roots, s.files, s.book_file,
      {KnownBook{std::move(loaded.base_bytes), std::move(loaded.base), false, {}}, true});
  if (!base_drafts) return std::move(base_drafts).take_error();
  auto branch_drafts = read_draft_manuscripts(
      branch_roots, branch_scan->files, s.book_file,
      {KnownBook{std::move(loaded.branch_bytes), std::move(loaded.branch), true, {}}, true});
  if (!branch_drafts) return std::move(branch_drafts).take_error();
  auto canon_drafts =
      read_draft_manuscripts(canon_roots, canon_scan->files, s.book_file,
                             {KnownBook{std::move(canon_book_bytes), std::move(canon_book).value(),
                                        canon_owner_checked, canon_book_entry->sha256},
                              true});
  if (!canon_drafts) return std::move(canon_drafts).take_error();
  // Only the branch drafts are checked as the branch side. The check reads the draft lists, so it
  // has to come before they are moved into the diff values.
  for (auto [drafts, branch_side] : {std::pair{&*base_drafts, false}, std::pair{&*branch_drafts, true},
                                     std::pair{&*canon_drafts, false}}) {
    if (auto owned = check_manuscript_owners(*drafts, s, branch_side); !owned)
      return std::move(owned).take_error();
  }
  out.canon_active_draft_id = canon_drafts->active_draft_id;
  // The names are copied out now because the canon list is moved away in the next block.
  for (const Value& draft : canon_drafts->list_value["drafts"].as_array()) {
    const Value& id = draft["id"];
    const Value& draft_name = draft["name"];
    out.canon_drafts.push_back({id.is_string() ? id.as_string() : std::string(),
                                draft_name.is_string() ? draft_name.as_string() : std::string()});
  }
  {
    // Held as the optionals the diff takes: a plain value would be copied into one.
    std::optional<Value> base_list = draft_list_value(std::move(base_drafts->list_value), s, false);
    std::optional<Value> branch_list = draft_list_value(std::move(branch_drafts->list_value), s, true);
    std::optional<Value> canon_list = draft_list_value(std::move(canon_drafts->list_value), s, false);
    // The arguments are base, branch and canon, in that order. The labels that follow take branch
    // first and base second.
    auto draft_changes = domain::diff_json_document("book", "drafts", base_list, branch_list, canon_list);
    if (!draft_changes) return std::move(draft_changes).take_error();
    add_changes(out.changes, std::move(draft_changes).value(), ChangeKind::drafts, "drafts", &*branch_list, &*base_list,
                false);
    // The lists are handed over only after the changes and labels have been built from them. With
    // a spent list, the caller then decides when these large values are freed.
    if (reuse.spent) {
      for (auto* list : {&base_list, &branch_list, &canon_list}) {
        reuse.spent->push_back(std::make_shared<const Value>(std::move(**list)));
      }
    }
  }
  // Releases the manuscript documents, which nothing below needs. The registered file names stay,
  // as the file loop still reads them.
  for (auto* drafts : {&*base_drafts, &*branch_drafts, &*canon_drafts}) drafts->manuscripts.clear();

  // Files, by owner and path.
  std::set<FileKey> keys;
  // Keys come from base and branch only. A file that exists in canon alone is nothing the branch
  // changed, so it is never listed. The set removes duplicates and sorts by owner and then path,
  // which keeps the order of the changes stable.
  for (const auto& file : s.files) keys.emplace(file.owner, file.path);
  for (const auto& file : branch_scan->files) keys.emplace(file.owner, file.path);
  const domain::NormalizeIdentity identity{s.identity.name, s.identity.base_book_id, s.identity.base_world_id,
                                           s.branch_book_id, s.branch_world_id};
  for (const FileKey& key : keys) {
    // A file registered as a draft on any of the three sides was already compared with the drafts;
    // comparing it again would list its changes twice.
    if (key.first == "book" && (base_drafts->registered_files.count(key.second) ||
                                branch_drafts->registered_files.count(key.second) ||
                                canon_drafts->registered_files.count(key.second))) {
      continue;
    }
    // Comes before the test for unchanged files, so an excluded file is reported whether or not
    // the branch touched it.
    if (excluded(key)) {
      out.excluded_files.push_back(key.first + "/" + key.second);
      continue;
    }
    const auto* base_entry = find_entry(s.files, key);
    const auto* branch_entry = find_entry(branch_scan->files, key);
    const auto* canon_entry = find_entry(canon_scan->files, key);
    // Equal entries in base and branch mean the branch left the file alone. It is skipped even if
    // canon has changed since, because only the branch's changes are wanted.
    if (base_entry && branch_entry && *base_entry == *branch_entry) continue;

    if (!is_compared_json(key, s.book_file)) {
      // A missing side stays an empty optional and is not turned into an empty value. For an image
      // added on the branch, base and canon are empty and only the branch side has a size and
      // hash.
      auto side = [](const model::SnapshotFile* e) {
        return e ? std::optional<Value>(digest_value(*e)) : std::nullopt;
      };
      add_changes(out.changes,
                  domain::diff_whole_value(key.first, key.second, side(base_entry), side(branch_entry),
                                           side(canon_entry)),
                  ChangeKind::file, key.second, nullptr, nullptr, false);
      continue;
    }
    const bool world_document = key.first == "world";
    std::optional<Value> versions[3];
    const model::SnapshotFile* entries[3] = {base_entry, branch_entry, canon_entry};
    const OwnerRoots* roots[3] = {&base_roots, &branch_roots, &canon_roots};
    // Index 0 is base, 1 is branch and 2 is canon in all three arrays. A file deleted on the
    // branch leaves versions[1] empty.
    for (int i = 0; i < 3; ++i) {
      if (!entries[i]) continue;
      auto read = read_compared_json(*roots[i], *entries[i]);
      if (!read) return std::move(read).take_error();
      versions[i] = std::move(read).value();
    }
    // All three versions are prepared in the same way before the diff, as a step left out on one
    // side would show up as a change. Wiki page ids are assigned before the document is
    // normalised.
    for (int i = 0; i < 3; ++i) {
      if (!versions[i]) continue;
      if (world_document) {
        if (auto assigned = domain::assign_wiki_page_ids(*versions[i]); !assigned) {
          return std::move(assigned).take_error();
        }
      }
      // A file under drafts/ counts as a book document only if it is an object with metadata. The
      // object test comes before the lookup. Since this is decided per version, the same path can
      // count as a book on one side and not on another.
      const bool book_document =
          key.second == s.book_file ||
          (starts_with(key.second, "drafts/") && versions[i]->is_object() && versions[i]->find("metadata"));
      domain::normalize_compared_document(*versions[i], identity, i == 1, book_document, world_document);
    }
    auto changes = domain::diff_json_document(key.first, key.second, versions[0], versions[1], versions[2]);
    if (!changes) return std::move(changes).take_error();
    // The label pointers are null for a side that lacks the file. The last argument drops wiki
    // page reordering for the World document only.
    add_changes(out.changes, std::move(changes).value(), ChangeKind::json, key.second,
                versions[1] ? &*versions[1] : nullptr, versions[0] ? &*versions[0] : nullptr, world_document);
  }

  // The branch is checked before the canon is scanned again.
  for (auto [roots, first] : {std::pair{&branch_roots, &*branch_scan}, std::pair{&canon_roots, &*canon_scan}}) {
    // A read checks its own file at that moment only. Scanning again also catches a file replaced
    // after it was read, and one added or removed meanwhile.
    auto again = scan_branch_inventory(*roots);
    if (!again) return std::move(again).take_error();
    if (!(*again == *first)) return make_error("Files changed during comparison; save and compare again");
  }
  // Both trees have just been found equal to the first scans, so the revision describes the state
  // on disk as well as the compared one.
  out.revision = comparison_revision(s, *branch_scan, *canon_scan, expected_series);
  return out;
}

namespace {

// The branch is read first, so its error ends the command before the registry is looked for.
template <class FindRegistry>
Result<BranchComparison> compare_with_owners(const fs::path& working_folder, FindRegistry find_registry,
                                             SpentParts* spent) {
  // Held over loading, owner lookup and comparison together; compare_branch takes the lock again
  // inside it.
  StorageGuard guard = storage_lock();
  LoadedBranch loaded;
  auto snapshot = read_branch_state(working_folder, &loaded.books);
  if (!snapshot) return std::move(snapshot).take_error();
  Result<fs::path> series_registry = find_registry();
  if (!series_registry) return std::move(series_registry).take_error();
  OwnerBookRead canon_book;
  auto owners =
      resolve_branch_owners(snapshot->base_project_path, *series_registry, OwnerCheck::Full, &canon_book);
  if (!owners) return std::move(owners).take_error();
  // The snapshot is moved only now because the owner lookup above still reads its base project
  // path.
  loaded.snapshot = std::move(snapshot).value();
  // The reuse holds pointers to locals of this function, which is enough because the comparison is
  // finished when the call returns.
  auto comparison = compare_branch(working_folder, owners->project_path, owners->world_file,
                                   owners->series_id, {&loaded, spent, &canon_book});
  // Runs whether the comparison succeeded or failed. The parsed records go to the caller's list
  // instead of being destroyed here.
  if (spent) {
    spent->push_back(std::move(loaded.books.branch_record));
    spent->push_back(std::move(loaded.books.base_record));
    spent->push_back(std::move(canon_book.record));
  }
  return comparison;
}

}  // namespace

Result<BranchComparison> compare_branch_with_owners(const fs::path& working_folder,
                                                    const fs::path& series_registry, SpentParts* spent) {
  // The registry is given, so the lookup cannot fail here; it is wrapped in a function only to fit
  // the shared path.
  return compare_with_owners(
      working_folder, [&]() -> Result<fs::path> { return series_registry; }, spent);
}

Result<BranchComparison> compare_branch_with_owners(const fs::path& working_folder, SpentParts* spent) {
  // Passing the lookup as a function delays it until the branch has been read.
  return compare_with_owners(
      working_folder, [] { return series_registry_path(); }, spent);
}

// Builds the text by hand, with the keys in a fixed order and no whitespace between them. Each
// string value goes through append_quoted, so new string fields should do the same instead of
// being appended raw.
std::string write_branch_comparison(const BranchComparison& c) {
  std::string out = "{\"version\":" + std::to_string(c.version) + ",\"branchId\":";
  json::append_quoted(out, c.branch_id);
  out += ",\"bookId\":";
  json::append_quoted(out, c.book_id);
  out += ",\"worldId\":";
  json::append_quoted(out, c.world_id);
  out += ",\"seriesId\":";
  // The key is written even without a series, with null as its value, so a reader finds the same
  // keys in each result.
  if (c.series_id) {
    json::append_quoted(out, *c.series_id);
  } else {
    out += "null";
  }
  out += ",\"bookTitle\":";
  json::append_quoted(out, c.book_title);
  out += ",\"worldName\":";
  json::append_quoted(out, c.world_name);
  out += ",\"revision\":";
  json::append_quoted(out, c.revision);
  out += ",\"changes\":[";
  // With no changes the loop adds nothing and the array stays []. The two lists further down
  // behave the same way.
  for (std::size_t i = 0; i < c.changes.size(); ++i) {
    const auto& change = c.changes[i];
    if (i) out += ',';
    out += "{\"kind\":";
    json::append_quoted(out, change_kind_text(change.kind));
    out += ",\"label\":";
    json::append_quoted(out, change.label);
    out += ",\"pathLabels\":[";
    for (std::size_t j = 0; j < change.path_labels.size(); ++j) {
      if (j) out += ',';
      json::append_quoted(out, change.path_labels[j]);
    }
    out += "],\"change\":";
    // The change writes itself straight into the same string, between the key above and the
    // closing brace below.
    domain::write_branch_change(change.change, out);
    out += '}';
  }
  out += "],\"excludedFiles\":[";
  for (std::size_t i = 0; i < c.excluded_files.size(); ++i) {
    if (i) out += ',';
    json::append_quoted(out, c.excluded_files[i]);
  }
  out += "],\"canonActiveDraftId\":";
  json::append_quoted(out, c.canon_active_draft_id);
  out += ",\"canonDrafts\":[";
  for (std::size_t i = 0; i < c.canon_drafts.size(); ++i) {
    if (i) out += ',';
    out += "{\"id\":";
    json::append_quoted(out, c.canon_drafts[i].id);
    out += ",\"name\":";
    json::append_quoted(out, c.canon_drafts[i].name);
    out += '}';
  }
  out += "]}";
  return out;
}

}  // namespace sorvel::persistence
