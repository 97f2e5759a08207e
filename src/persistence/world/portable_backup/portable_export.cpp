/*
 * Turns the saved World into a plan held in memory, and that plan into a folder on disk. The
 * planning step compares the caller's World with the stored one, gathers media, document and
 * Markdown pages into one map from relative path to bytes, and hashes the result into a revision.
 * Preparing hands out the review of such a plan and drops the rest; exporting builds the plan
 * anew, goes on only when the revision is the same, and writes straight from the map. Both take
 * the storage lock first, because planning reads the World file more than once and takes no lock
 * itself.
 */
#include "src/persistence/world/portable_backup/portable_export.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>

#include "json/record.hpp"
#include "json/text.hpp"
#include "model/series/document_copies.hpp"
#include "model/world/far_days.hpp"
#include "src/domain/world/operations/ordering.hpp"
#include "src/export/common/branch_identity.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/reads/content_hash.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/files/uuid.hpp"
#include "src/persistence/files/writes/new_files.hpp"
#include "src/persistence/world/identities/identity_namespaces.hpp"
#include "src/persistence/world/portable_backup/world_import_staging.hpp"
#include "src/persistence/world/store/world_file_store.hpp"
#include "src/persistence/world/store/world_import_transaction.hpp"
#include "src/persistence/world/store/world_markdown_view.hpp"

namespace sorvel::persistence {
namespace fs = std::filesystem;
namespace {

// Measured over file contents alone; names and folders add nothing to it.
constexpr std::uint64_t kPortableOutputLimit = 536'870'912;  // 512 MiB
// Files and folders together; a plan with exactly 20,000 of them still passes.
constexpr std::size_t kPortableEntryLimit = 20'000;
constexpr std::string_view kOutputTooLarge =
    "Portable output exceeds the supported file count or size limit.";

json::Value number(std::uint64_t n) { return json::Value(n); }

// The error is dropped so that cleaning up never hides the outcome of the export. A path that is
// already gone is no error for remove_all.
void remove_staging(const fs::path& staging) {
  std::error_code ignored;
  fs::remove_all(staging, ignored);
}

// A file of the staging folder: created new and owner-only, written and flushed. No temporary
// name is needed, as the folder is shown whole by its rename or not at all.
Result<void> write_staged_file(const fs::path& path, std::string_view bytes) {
  auto fd = create_new_file(path);
  if (!fd) return std::move(fd).take_error();
  auto written = write_all(*fd, bytes);
  // The flush is tried only after a complete write, so the first failure is the one reported.
  // errno becomes text before close, which could overwrite it.
  if (written && ::fsync(*fd) != 0) written = make_error(os_error_text(errno));
  ::close(*fd);
  return written;
}

// "exports" made one level deep; one already there must be a real folder.
Result<void> make_exports_folder(const fs::path& exports) {
  // Creating comes first and looking second, which leaves no gap between a check and the creation.
  if (::mkdir(exports.c_str(), 0755) == 0) return {};
  const int error = errno;
  if (error != EEXIST) return make_error(os_error_text(error));
  auto info = link_metadata(exports);
  if (!info) return std::move(info).take_error();
  // An entry that vanished after mkdir reported it has no metadata, and is refused with the same
  // text as one of the wrong kind.
  if (!info->has_value() || !S_ISDIR((*info)->st_mode)) return make_error(os_error_text(EEXIST));
  return {};
}

}  // namespace

// The time has a resolution of one second, so the UUID part keeps two stamps of the same second
// apart. A result looks like 2024-03-05-140709-1a2b3c4d: 17 characters of time, a dash and 8 of
// the UUID, which is_valid_portable_stamp accepts.
std::string new_portable_export_stamp() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm utc{};
  ::gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d-%H%M%S", &utc);
  return std::string(text) + "-" + new_uuid_v4().substr(0, 8);
}

// The stamp becomes part of a folder name, so a separator, a dot or a space must not get through:
// "a/b" and ".." both fail. The ranges are compared directly, which keeps the answer independent
// of the locale.
bool is_valid_portable_stamp(std::string_view stamp) {
  if (stamp.empty() || stamp.size() > 100) return false;
  for (const char c : stamp) {
    const bool ok =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

json::Value portable_export_result_json(const PortableExportResult& result) {
  json::Object o;
  o.raw_members().emplace_back("folder", json::Value(result.folder));
  o.raw_members().emplace_back("entities", number(result.entities));
  o.raw_members().emplace_back("images", number(result.images));
  return json::Value(std::move(o));
}

// The caller must hold the storage lock. Empty or duplicate identifiers do not fail the plan, they
// only clear can_export, so that the review can still list them.
Result<PortableExportPlan> plan_portable_export(const fs::path& world_file, const std::string& stamp,
                                                const model::World& expected) {
  if (!is_valid_portable_stamp(stamp)) return make_error("Invalid portable export folder name.");
  if (last_component(world_file) != kWorldFileName) return make_error("Choose this World's world.json file.");
  // An early answer for a missing or unreadable file. This text is not used further; the exported
  // document comes from the later read.
  auto first_read = read_world_json_file(world_file);
  if (!first_read) return std::move(first_read).take_error();
  if (!first_read->has_value()) return make_error("The saved World is missing.");
  // An empty optional means that no branch record has to go into the document.
  auto branch = load_world_for_write(world_file);
  if (!branch) return std::move(branch).take_error();
  auto loaded = load_world_file(world_file);
  if (!loaded) return std::move(loaded).take_error();
  if (!loaded->has_value()) return make_error("There is no saved World to export.");
  const model::World& saved = **loaded;
  // The update time and schema version are taken from the saved World before comparing, so a
  // caller whose World differs in these two alone is not refused.
  model::World copy = model::clone_world(expected);
  copy.updated_at = saved.updated_at;
  copy.schema_version = saved.schema_version;
  if (!model::window_world_eq(copy, saved))
    return make_error("The World changed. Save and review the export again.");

  // The document is built from these bytes, while the counts, the media check and the Markdown
  // pages come from `saved`. Comparing the two ties them to the same World.
  auto bytes = read_world_json_file(world_file);
  if (!bytes) return std::move(bytes).take_error();
  if (!bytes->has_value()) return make_error("The saved World is missing.");
  auto value = json::parse(**bytes);
  if (!value) return std::move(value).take_error();
  {
    // Deserializing consumes its argument, and `value` is still needed for the document below.
    json::Value copy_value = *value;
    auto reread = model::deserialize_world_value(std::move(copy_value));
    if (!reread) return std::move(reread).take_error();
    if (!model::world_eq(*reread, saved))
      return make_error("The saved World changed during export preparation.");
  }

  const auto parent = parent_of(world_file);
  if (!parent) return make_error("Missing World folder");
  auto root = canonical_path(*parent);
  if (!root) return std::move(root).take_error();
  TransactionOwners owners{{std::string(kWorldTransactionOwner), *root}};
  const std::string relative_destination = "exports/" + stamp + "-world";
  auto destination =
      resolve_transaction_path(owners, std::string(kWorldTransactionOwner), relative_destination);
  if (!destination) return std::move(destination).take_error();
  // Anything at the destination stops the plan, an empty folder included, which the final rename
  // would otherwise replace without an error.
  auto there = link_metadata(*destination);
  if (!there) return std::move(there).take_error();
  if (there->has_value())
    return make_error("A World export with this name already exists. Review a new export.");

  PortableExportPlan plan;
  plan.world_root = *root;
  plan.destination = *destination;
  std::uint64_t media_bytes = 0;
  std::size_t visited = 0;
  if (auto media = collect_world_media_tree(*root, std::string(kWorldImagesFolderName), plan.files,
                                            plan.folders, media_bytes, visited, 0);
      !media)
    return std::move(media).take_error();
  PortableExportReview& review = plan.review;
  // Taken while the map holds nothing but media. With 3 media files, world.json and 5 pages,
  // `assets` is 3 and `files` ends up as 9.
  review.assets = plan.files.size();
  review.asset_bytes = media_bytes;
  auto media = collect_portable_media(saved, plan.files);
  review.missing_media = std::move(media.missing);
  review.media_warnings = std::move(media.warnings);
  // The identities of the World as read, which the saved one equals: a record given by position
  // holds its identifier at its place, not under a key.
  auto identities = world_identity_report(model::write_world(saved));
  review.empty_ids = identities.empty;
  review.duplicate_ids = identities.duplicate;
  review.can_export = identities.clean();

  json::Value document = std::move(*value);
  // A World with unusable identifiers keeps its document as parsed, so the plan and its review can
  // still be completed; export_portable_world refuses that plan.
  if (review.can_export) {
    auto checked = world_from_json_value(std::move(document));
    if (!checked) return std::move(checked).take_error();
    document = std::move(*checked);
  }
  std::optional<ViewBranchNotice> notice;
  if (branch->has_value()) {
    if (!document.is_object()) return make_error("The World could not be written.");
    // Replaces a mark the document may already carry, so the exported identity is the one of the
    // loaded branch.
    document.as_object().insert_or_assign("experimentalBranch",
                                          model::write_experimental_branch((*branch)->snapshot.identity));
    const model::Book& book = (*branch)->book;
    if (auto label = exporting::branch_identity_label(book)) {
      notice = ViewBranchNotice{*label,
                                std::string(exporting::branch_identity_for(book.metadata.language).notice)};
    }
  }
  // A generic value: written with its keys in byte order, the branch record's included.
  plan.files.insert_or_assign(std::string(kWorldFileName), json::write_pretty(document));
  auto view = write_world_entity_view(saved, notice ? &*notice : nullptr);
  if (!view) return std::move(view).take_error();
  for (auto& [path, text] : *view) plan.files.insert_or_assign(path, std::move(text));

  // Both folders are listed even when nothing goes into them. Sorting puts a parent before its
  // children, lets unique drop repeated names, and keeps the revision independent of the order in
  // which folders were found.
  if (!domain::has_world_entry(plan.folders)) plan.folders.push_back("world");
  plan.folders.push_back("entities");
  std::sort(plan.folders.begin(), plan.folders.end());
  plan.folders.erase(std::unique(plan.folders.begin(), plan.folders.end()), plan.folders.end());

  std::uint64_t output = 0;
  for (const auto& [path, content] : plan.files) output += content.size();
  if (plan.files.at(std::string(kWorldFileName)).size() > kPortableWorldDocumentLimit ||
      output > kPortableOutputLimit || plan.files.size() + plan.folders.size() > kPortableEntryLimit)
    return make_error(std::string(kOutputTooLarge));

  json::Array listed;
  for (const auto& [path, content] : plan.files)
    listed.push_back(json::Value(json::Array{json::Value(path), json::Value(content_hash_hex(content))}));
  // The digest of the source bytes stands beside that of the rewritten world.json, so an edit of
  // the source that leaves the output alike, such as other spacing, still changes the revision.
  // Root and stamp are included, so a review holds for one destination only.
  json::Array fingerprint{json::Value(path_display_text(*root)), json::Value(stamp),
                          json::Value(content_hash_hex(**bytes)), json::Value(std::move(listed)),
                          text_list_json(plan.folders)};
  review.stamp = stamp;
  review.revision = content_hash_hex(json::write_compact(json::Value(std::move(fingerprint))));
  review.folder = path_display_text(*destination);
  review.source_name = saved.name;
  review.entities = saved.entities.size();
  review.maps = saved.maps.size();
  review.events = saved.events.size();
  review.boards = saved.boards.size();
  review.files = plan.files.size();
  review.output_bytes = output;
  return plan;
}

// Nothing is kept between this call and the export. The caller has to pass the same stamp and the
// returned revision to export_portable_world, as another stamp gives another revision.
Result<PortableExportReview> prepare_portable_export(const fs::path& world_file, const std::string& stamp,
                                                     const model::World& expected) {
  auto guard = storage_lock();
  auto plan = plan_portable_export(world_file, stamp, expected);
  if (!plan) return std::move(plan).take_error();
  return std::move(plan->review);
}

Result<PortableExportResult> export_portable_world(const fs::path& world_file, const std::string& stamp,
                                                   const model::World& expected,
                                                   const std::string& revision) {
  auto guard = storage_lock();
  auto plan = plan_portable_export(world_file, stamp, expected);
  if (!plan) return std::move(plan).take_error();
  // Checked before can_export, so the later refusal always concerns the state that was reviewed.
  if (plan->review.revision != revision)
    return make_error("The World or its assets changed after review. Review the export again.");
  if (!plan->review.can_export)
    return make_error("Resolve empty or duplicate IDs before creating the portable export.");
  TransactionOwners owners{{std::string(kWorldTransactionOwner), plan->world_root}};
  auto exports = resolve_transaction_path(owners, std::string(kWorldTransactionOwner), "exports");
  if (!exports) return std::move(exports).take_error();
  if (auto made = make_exports_folder(*exports); !made) return std::move(made).take_error();
  // Staging lies beside the destination because a rename cannot cross file systems. The UUID keeps
  // runs apart, and mkdir fails if the name is taken after all.
  const fs::path staging = *exports / (".incomplete-world-" + new_uuid_v4());
  if (::mkdir(staging.c_str(), 0755) != 0) return make_error(os_error_text(errno));

  // Failures come back as a value instead of leaving the function, so the staging folder is
  // removed on every outcome.
  auto written = [&]() -> Result<void> {
    // Folders come first, since write_staged_file creates no parent folders.
    for (const auto& folder : plan->folders) {
      std::error_code error;
      fs::create_directories(staging / folder, error);
      if (error) return make_error(error.message());
    }
    for (const auto& [path, content] : plan->files) {
      if (auto r = write_staged_file(staging / path, content); !r) return r;
    }
    // Resolved again after the writing, as the folders on the way may have changed meanwhile; a
    // different answer stops the run before the rename.
    auto again =
        resolve_transaction_path(owners, std::string(kWorldTransactionOwner), "exports/" + stamp + "-world");
    if (!again) return std::move(again).take_error();
    if (*again != plan->destination) return make_error("The export destination changed.");
    // A folder rename: it fails over a file or a folder with anything in it.
    if (::rename(staging.c_str(), plan->destination.c_str()) != 0) return make_error(os_error_text(errno));
    (void)sync_folder(*exports);
    // A failed flush of "exports" is not reported, because the export already stands under its
    // final name.
    return {};
  }();
  // After a successful rename nothing is left under this name; after a failure this removes the
  // partial copy.
  remove_staging(staging);
  if (!written) return std::move(written).take_error();
  // The image count is review.assets, the number of files collected from the media tree.
  return PortableExportResult{path_display_text(plan->destination), plan->review.entities,
                              plan->review.assets};
}

}  // namespace sorvel::persistence
