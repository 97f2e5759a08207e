/*
 * Replaces a saved World with one read from a portable folder or from another format through its
 * source reader. Planning compares the caller's World with the destination, reads the source
 * strictly, settles branch and identifiers, and turns staged files into a list of changes, each
 * with the state it expects at the destination. Source, reports and changes are hashed into a
 * revision. Preparing returns the review; importing plans again, demands the same revision and
 * commits the changes. The storage lock is taken by both and once more inside planning, so its
 * holder must be able to take it again.
 */
#include "src/persistence/world/portable_backup/portable_import.hpp"

#include <algorithm>
#include <variant>

#include "json/record.hpp"
#include "json/text.hpp"
#include "model/series/document_copies.hpp"
#include "model/world/far_days.hpp"
#include "model/world/reading/world_value_report.hpp"
#include "src/domain/world/operations/ordering.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/reads/content_hash.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/recovery/recovery_gates.hpp"
#include "src/persistence/snapshots/world_snapshots.hpp"
#include "src/persistence/transactions/owner_paths.hpp"
#include "src/persistence/world/identities/identity_namespaces.hpp"
#include "src/persistence/world/portable_backup/world_import_sources.hpp"
#include "src/persistence/world/store/saved_world_checks.hpp"
#include "src/persistence/world/store/world_file_store.hpp"
#include "src/persistence/world/store/world_import_transaction.hpp"

namespace sorvel::persistence {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view kOtherBranch =
    "This World belongs to a different branch or canon. Restore a World-only export into its matching "
    "branch; "
    "use Choose branch archive to transfer the complete book and World.";

// A DOCX report listing pictures it could not find or content the World cannot edit.
bool docx_report_blocks(const WorldImportReview& review) {
  // Blocks nothing for the other formats, whose review holds no DOCX report.
  return review.docx && (!review.docx->missing_media.empty() || !review.docx->blocked.empty());
}

// The outside source's report kept under its format's key; a portable folder has none.
void keep_source_report(WorldImportReview& review, const model::WorldSourceReport& report) {
  // get_if gives null for every type but the one held, so at most one of the four fields is set.
  if (const auto* docx = std::get_if<model::DocxImportReport>(&report)) review.docx = *docx;
  if (const auto* vault = std::get_if<model::VaultImportReport>(&report)) review.obsidian = *vault;
  if (const auto* notion = std::get_if<model::NotionImportReport>(&report)) review.notion = *notion;
  if (const auto* project = std::get_if<model::ScrivenerImportReport>(&report)) review.scrivener = *project;
}

// The report at its format's place in the revision, null elsewhere.
template <class Report>
void append_report_at(std::string& out, const WorldImportFingerprint& parts, std::string_view kind) {
  // Writes its own leading comma, so it must follow an element already written. For "notion" the
  // four calls add the places null, report, null, null. A report whose type does not belong to the
  // format is written as null too, which keeps later places fixed.
  out += ',';
  const auto* report = std::get_if<Report>(&parts.report);
  if (report && kind == parts.format)
    json::write_compact(*report, out);
  else
    out += "null";
}

// The order of the three parts is part of the revision.
json::Value directory_change_json(const DirectoryChange& change) {
  return json::Value(
      json::Array{json::Value(change.path), json::Value(change.expected), json::Value(change.present)});
}

}  // namespace

// Writes one array of twelve places in a fixed order. The revision is the hash of this exact text,
// so changing an order or a spelling makes revisions handed out earlier stop matching.
std::string world_import_revision_json(const WorldImportFingerprint& parts) {
  std::string out = "[";
  json::append_quoted(out, parts.source);
  out += ',';
  json::append_quoted(out, parts.destination);
  out += ',';
  json::append_quoted(out, parts.format);
  append_report_at<model::VaultImportReport>(out, parts, "obsidian");
  append_report_at<model::NotionImportReport>(out, parts, "notion");
  append_report_at<model::DocxImportReport>(out, parts, "docx");
  append_report_at<model::ScrivenerImportReport>(out, parts, "scrivener");
  out += ',';
  json::append_quoted(out, parts.source_digest);
  out += ',';
  json::write_compact(json::Value(parts.staged_digests), out);
  out += ',';
  json::write_compact(text_list_json(parts.folders), out);
  out += ',';
  json::write_compact(json::Value(parts.file_changes), out);
  out += ',';
  json::write_compact(json::Value(parts.folder_changes), out);
  out += ']';
  return out;
}

// Builds everything the import will write without writing it, but is not a pure reading: it first
// finishes an import transaction left in the destination folder. Problems the user can look at,
// such as unsupported fields or duplicate identifiers, go into the review instead of failing the
// plan.
Result<WorldImportPlan> plan_world_import(const WorldImportRequest& request) {
  auto guard = storage_lock();
  const fs::path& world_file = request.world_file;
  const auto parent = parent_of(world_file);
  if (!parent) return make_error("This World has no destination folder.");
  // Has to come before the first reading, so that the plan starts from the state this leaves
  // behind.
  if (auto finished = finish_world_import_transaction(*parent); !finished)
    return std::move(finished).take_error();
  // Only a read error stops here. An absent file passes this line and gets its own message once
  // the World is loaded.
  if (auto read = read_world_json_file(world_file); !read) return std::move(read).take_error();
  if (auto gate = ensure_output_outside_pending_recovery(world_file); !gate)
    return std::move(gate).take_error();
  if (auto versions = check_saved_world_versions(world_file); !versions)
    return std::move(versions).take_error();
  const std::string name = last_component(world_file);
  if (name != kWorldFileName || !json::is_valid_utf8(name))
    return make_error("Choose this World's world.json file.");
  auto loaded = load_world_file(world_file);
  if (!loaded) return std::move(loaded).take_error();
  if (!loaded->has_value()) return make_error("The reviewed World is missing.");
  {
    // The update time and schema version are copied over first, so a difference in these two alone
    // does not count as a change.
    model::World copy = model::clone_world(request.expected);
    copy.updated_at = (*loaded)->updated_at;
    copy.schema_version = (*loaded)->schema_version;
    if (!model::window_world_eq(copy, **loaded))
      return make_error("The World changed after review. Review the import again.");
  }
  auto source = canonical_path(request.source);
  if (!source) return std::move(source).take_error();
  auto folder = canonical_path(*parent);
  if (!folder) return std::move(folder).take_error();
  // Source and destination must not overlap. For a World in /w this refuses /w itself, /w/world
  // and a folder that contains /w, while a finished export under /w/exports can be imported. Both
  // paths are canonical, so two spellings of one folder compare equal.
  if (path_within(*source, *folder / std::string(kWorldImagesFolderName)) || *source == *folder ||
      path_within(*folder, *source))
    return make_error("Choose a separate exported World folder.");

  // Looked up for each format, though the reader is not called for "portable", whose text is read
  // right here and whose media is collected further down.
  auto reader = world_source_reader(request.format);
  if (!reader) return std::move(reader).take_error();
  WorldSourceReading reading;
  if (request.format == "portable") {
    auto text = read_world_json_file(*source / std::string(kWorldFileName));
    if (!text) return std::move(text).take_error();
    if (!text->has_value()) return make_error("That folder does not contain world.json.");
    reading.world_json = std::move(**text);
  } else {
    auto read = (*reader)(*source);
    if (!read) return std::move(read).take_error();
    reading = std::move(*read);
  }

  // Read once by the strict reader: a key given twice would otherwise lose its first value unseen.
  auto document = json::read_strict_json(reading.world_json);
  if (!document) return std::move(document).take_error();
  std::optional<model::ExperimentalBranch> imported_branch;
  // The mark is taken from the raw document. One that cannot be read stops the import instead of
  // counting as no branch at all.
  if (const json::Value* mark = document->is_object() ? document->find("experimentalBranch") : nullptr) {
    auto branch = model::deserialize_experimental_branch_value(*mark);
    if (!branch) return make_error("Invalid World branch identity: " + branch.error());
    imported_branch = std::move(*branch);
  }
  WorldImportPlan plan;
  WorldImportReview& review = plan.review;
  keep_source_report(review, reading.report);
  // The World is read as the cloud series reads it, so both report the same stored parts the
  // World would not write back unchanged.
  auto strict = model::read_world_value(*document);
  if (!strict) return std::move(strict).take_error();
  // Parts the World cannot hold do not fail the plan; they are listed for the user and clear
  // can_import.
  review.unsupported_fields = strict->unrepresented;
  review.schema_version = strict->world.schema_version;
  // The identities are those of the World as read, with every record in its keyed form: a record
  // given by position (an entry or a Wiki block as an array) holds its identifier at its place,
  // not under a key, and the apply checks the same written form.
  *document = json::Value();
  const auto identities = world_identity_report(model::write_world(strict->world));
  review.empty_ids = identities.empty;
  review.duplicate_ids = identities.duplicate;

  auto branch = load_world_for_write(world_file);
  if (!branch) return std::move(branch).take_error();
  const std::optional<model::ExperimentalBranch> owning =
      branch->has_value() ? (*branch)->book.metadata.experimental_branch : std::nullopt;
  // Without a mark on either side the import goes on. A mark on one side only, or two that differ,
  // is refused, so branch content cannot land in an ordinary World or the reverse.
  if (imported_branch || owning) {
    if (!imported_branch || !owning || !(*imported_branch == *owning))
      return make_error(std::string(kOtherBranch));
    auto again = load_world_file(world_file);
    if (!again) return std::move(again).take_error();
    if (!again->has_value()) return make_error("The destination branch World is missing.");
    // Equal marks are not enough: the World's own identifier must match as well.
    if ((*again)->id != strict->world.id)
      return make_error("The imported World does not match this branch's World identity.");
  }
  plan.world = std::move(strict->world);
  // Raises an older version to the current one and never lowers a newer one; a missing version
  // counts as 0. The review keeps the version found in the source.
  plan.world.schema_version = std::max(plan.world.schema_version.value_or(0), model::WORLD_SCHEMA_VERSION);

  // For a portable source both are still empty; its media is collected just below, after the
  // document has passed the branch check.
  plan.staged = std::move(reading.files);
  std::vector<std::string> folders = std::move(reading.folders);
  std::uint64_t total = 0;
  for (const auto& [path, bytes] : plan.staged) total += bytes.size();
  if (request.format == "portable") {
    std::size_t visited = 0;
    if (auto media = collect_world_media_tree(*source, std::string(kWorldImagesFolderName), plan.staged,
                                              folders, total, visited, 0);
        !media)
      return std::move(media).take_error();
  }
  auto media = collect_portable_media(plan.world, plan.staged);
  review.missing_media = std::move(media.missing);
  review.media_warnings = std::move(media.warnings);
  json::Array staged_digests;
  // The new world.json has not been staged yet, so counts and digests cover the assets. The
  // document enters the revision through source_digest, taken from the text as read.
  for (const auto& [path, bytes] : plan.staged) {
    staged_digests.push_back(
        json::Value(json::Array{json::Value(path), json::Value(content_hash_hex(bytes))}));
    ++review.assets;
    review.asset_bytes += bytes.size();
  }
  const std::string source_digest = content_hash_hex(reading.world_json);
  // With clean identifiers the document is written anew, with the book of the destination's branch
  // if there is one. Otherwise the source text stands in, so that the changes can still be listed;
  // such a plan has can_import false and is never committed.
  if (identities.clean()) {
    auto bytes = world_document_bytes(plan.world, *branch ? &(*branch)->book : nullptr);
    if (!bytes) return std::move(bytes).take_error();
    plan.staged.insert_or_assign(std::string(kWorldFileName), std::move(*bytes));
  } else {
    plan.staged.insert_or_assign(std::string(kWorldFileName), reading.world_json);
  }
  plan.owners = TransactionOwners{{std::string(kWorldTransactionOwner), *folder}};
  if (!domain::has_world_entry(folders)) folders.push_back("world");
  // Sorting puts parents before children, lets unique drop repeated names and gives the revision
  // one order for the same set of folders.
  std::sort(folders.begin(), folders.end());
  folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
  auto changes = plan_import_changes(plan.staged, folders, plan.owners);
  if (!changes) return std::move(changes).take_error();
  plan.changes = std::move(*changes);

  auto destination = load_world_file(world_file);
  if (!destination) return std::move(destination).take_error();
  review.destination_name = destination->has_value() ? (*destination)->name : std::string();
  // A change with an expected digest meets a file that is already there. Of 5 assets with 2 such
  // changes, 2 count as replaced and 3 as added; world.json is left out because it is not among
  // the assets.
  for (const auto& change : plan.changes.files)
    if (change.path != kWorldFileName && change.expected) ++review.replaced_assets;
  review.added_assets = review.assets - review.replaced_assets;

  // The expected digest, or null for none, goes into the revision, so a destination file edited
  // after the review makes the import refuse.
  json::Array file_changes, folder_changes;
  for (const auto& change : plan.changes.files)
    file_changes.push_back(json::Value(json::Array{
        json::Value(change.path), change.expected ? json::Value(*change.expected) : json::Value()}));
  for (const auto& change : plan.changes.folders) folder_changes.push_back(directory_change_json(change));
  // The values are matched to the fields of WorldImportFingerprint by position and must keep that
  // order.
  review.revision = content_hash_hex(world_import_revision_json(
      {path_display_text(*source), path_display_text(*folder), request.format, reading.report, source_digest,
       std::move(staged_digests), folders, std::move(file_changes), std::move(folder_changes)}));
  review.source_name = plan.world.name;
  review.entities = plan.world.entities.size();
  review.maps = plan.world.maps.size();
  review.events = plan.world.events.size();
  review.boards = plan.world.boards.size();
  // Missing media and warnings alone do not block; missing pictures count only through a DOCX
  // report.
  review.can_import = identities.clean() && review.unsupported_fields.empty() && !docx_report_blocks(review);
  return plan;
}

// The staged bytes are dropped with the plan, so the import reads the source again.
Result<WorldImportReview> prepare_world_import(const WorldImportRequest& request) {
  auto guard = storage_lock();
  auto plan = plan_world_import(request);
  if (!plan) return std::move(plan).take_error();
  return std::move(plan->review);
}

// Every refusal comes before the snapshot and the commit, so a refused import leaves the current
// World's files as planning found them.
Result<model::World> import_world_source(const WorldImportRequest& request, const std::string& revision) {
  auto guard = storage_lock();
  auto plan = plan_world_import(request);
  if (!plan) return std::move(plan).take_error();
  const WorldImportReview& review = plan->review;
  // Comes first, so the messages below speak about the state the user reviewed.
  if (review.revision != revision)
    return make_error("The source or destination changed after review. Review the import again.");
  if (!review.unsupported_fields.empty()) return make_error(std::string(model::kPortableWorldFieldsRefused));
  if (docx_report_blocks(review))
    return make_error(
        "DOCX contains unresolved media or unsupported editable content. Resolve the listed items before "
        "importing; "
        "the source and current World are unchanged.");
  // Unsupported fields and DOCX problems have returned by now, so empty or duplicate identifiers
  // are the one cause left and the message fits.
  if (!review.can_import)
    return make_error("Portable World contains empty or duplicate IDs. Resolve them before importing.");
  // Checks the World with its raised schema version, in the written form the review used.
  if (auto identities = check_world_identities(model::write_world(plan->world)); !identities)
    return std::move(identities).take_error();
  if (!plan->owners.contains(std::string(kWorldTransactionOwner))) return make_error("Missing World folder");
  // A snapshot of the World being replaced; the import goes ahead without one.
  (void)snapshot_saved_world(request.world_file, "pre-import");
  // The changes carry the states found while planning, and the lock is held from the plan to the
  // end of the commit.
  if (auto committed = commit_world_import(plan->owners, plan->changes); !committed)
    return std::move(committed).take_error();
  // Handed out from memory, not read back, and only once the commit has succeeded.
  return std::move(plan->world);
}

}  // namespace sorvel::persistence
