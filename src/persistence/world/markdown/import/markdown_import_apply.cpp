/*
 * Plans and applies a Markdown import against the World on disk, and holds the loading, receipt
 * reading and writing that undo and history also use. Preparing and applying each take the storage
 * lock, load the World, check it against the one the caller has open, and build a plan from the
 * sources. Preparing returns that plan for review. Applying builds it afresh, goes on only when
 * its revision equals the reviewed one, and hands the planned World, a new receipt and the
 * pictures to a single write. The loading, reading and writing functions take no lock themselves,
 * so their callers must hold it.
 */
#include <sys/stat.h>

#include <cctype>
#include <map>
#include <vector>

#include "json/named_readers.hpp"
#include "json/text.hpp"
#include "model/series/document_copies.hpp"
#include "model/world/far_days.hpp"
#include "model/world/maps/drawn_map_checks.hpp"
#include "model/world/results/operation_record_fields.hpp"
#include "src/domain/world_steps/document_comparison.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/reads/content_hash.hpp"
#include "src/persistence/files/reads/file_hash.hpp"
#include "src/persistence/files/reads/regular_files.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/files/timestamp.hpp"
#include "src/persistence/files/uuid.hpp"
#include "src/persistence/recovery/recovery_gates.hpp"
#include "src/persistence/snapshots/world_snapshots.hpp"
#include "src/persistence/transactions/journalled_transaction.hpp"
#include "src/persistence/world/identities/identity_namespaces.hpp"
#include "src/persistence/world/markdown/import/markdown_import.hpp"
#include "src/persistence/world/markdown/pictures_folder.hpp"
#include "src/persistence/world/store/world_file_store.hpp"

namespace sorvel::persistence {
namespace fs = std::filesystem;
namespace {

// 32 MiB (32 x 1,048,576 bytes). The same bound applies to the `world.json` read and to the text
// about to be written, so an import cannot save a World too large to be loaded for its own undo.
constexpr std::uint64_t kWorldDocumentLimit = 33'554'432;
// 64 MiB (64 x 1,048,576 bytes). It bounds the reading of receipts as well as of pictures.
constexpr std::uint64_t kMediaLimit = 67'108'864;

}  // namespace

std::string markdown_receipt_json(const model::markdown_import::Receipt& receipt) {
  return json::write_pretty(receipt);
}

// Reads `world.json` twice under the caller's lock: as a typed record to compare with `expected`,
// then as raw bytes. The bytes are kept because their hash is the expected old content when the
// World is written, and the JSON parsed from them is what plans and undos work on.
Result<LoadedWorldForImport> load_world_for_markdown_import(const fs::path& world_file,
                                                            const model::World& expected) {
  if (last_component(world_file) != kWorldFileName)
    return make_error("Choose the current World's world.json.");
  const auto parent = parent_of(world_file);
  if (!parent) return make_error("Missing World folder");
  auto folder = canonical_path(*parent);
  if (!folder) return std::move(folder).take_error();
  // Comes before the World is read, because a transaction still pending may have replaced only
  // some of its files.
  if (auto pending = refuse_pending_world_import(*folder); !pending) return std::move(pending).take_error();
  auto loaded = load_world_file(*folder / kWorldFileName);
  if (!loaded) return std::move(loaded).take_error();
  // Two levels of answer: a failed read was returned above, while an empty optional here means the
  // read found no World.
  if (!loaded->has_value()) return make_error("The World is unavailable.");
  // The save time and schema version are taken from the file, so they cannot count as a change. An
  // open World that differs from the saved one only in `updatedAt` passes; one with a renamed
  // entry does not.
  model::World copy = model::clone_world(expected);
  copy.updated_at = (*loaded)->updated_at;
  copy.schema_version = (*loaded)->schema_version;
  if (!model::window_world_eq(copy, **loaded))
    return make_error("The World changed. Save and review the import again.");
  auto bytes = read_file_limited(*folder / kWorldFileName, kWorldDocumentLimit);
  if (!bytes) return std::move(bytes).take_error();
  auto value = json::parse(*bytes);
  if (!value) return std::move(value).take_error();
  // Deltas and undo find entries by ID alone. With two entries under one ID, only the first would
  // be compared or restored.
  if (!world_identity_report(*value).clean())
    return make_error("Resolve the World's duplicate or missing IDs first.");
  return LoadedWorldForImport{*folder, std::move(*bytes), std::move(*value)};
}

Result<std::string> markdown_receipt_file_name(std::string_view batch_id) {
  // The id must be a UUID in one of its spellings, which also keeps it a plain file name; the
  // name carries the id as given, so another spelling names another receipt.
  if (!canonical_uuid(batch_id)) return make_error("Invalid import batch");
  return ".world-markdown-" + std::string(batch_id) + ".json";
}

Result<model::markdown_import::Receipt> read_markdown_import_receipt_array(json::Value&& array) {
  return json::take_value<model::markdown_import::Receipt>(std::move(array));
}
Result<model::Delta> read_import_delta_array(json::Value&& array) {
  return json::take_value<model::Delta>(std::move(array));
}

namespace {
// A receipt's changes are read through their record entry, which sends an array here.
constexpr json::NamedReaders kImportDeltaReaders{
    &json::positional_entry<model::Delta, &read_import_delta_array>, nullptr, nullptr, nullptr};
// The call is what matters, as it hands the readers over for the record entry. The bool merely
// gives it a place to run, and nothing reads it.
[[maybe_unused]] const bool kImportDeltaEntryNamed =
    json::read_through(model::kImportDeltaEntry, kImportDeltaReaders);
}  // namespace

Result<ReadReceipt> read_markdown_receipt(const fs::path& folder, std::string_view batch_id,
                                          const std::optional<std::string>& listed) {
  auto name = markdown_receipt_file_name(batch_id);
  if (!name) return std::move(name).take_error();
  // The batch ID has been checked by now even when a listed name takes over, so a listed file
  // whose middle part is no UUID still fails.
  if (listed) name = *listed;
  auto bytes = read_file_limited(folder / *name, kMediaLimit);
  if (!bytes) return std::move(bytes).take_error();
  auto value = json::parse(*bytes);
  if (!value) return std::move(value).take_error();
  // A receipt may be stored as a positional array or as an object with named members; the outer
  // JSON type picks the reader.
  auto receipt = value->is_array() ? read_markdown_import_receipt_array(std::move(*value))
                                   : json::take_value<model::markdown_import::Receipt>(std::move(*value));
  if (!receipt) return std::move(receipt).take_error();
  // The ID inside must equal the batch ID character for character, so a receipt copied under
  // another batch's name, or asked for in another spelling of the UUID, is refused.
  if (receipt->version != 1 || receipt->id != batch_id) return make_error("Unsupported import history.");
  return ReadReceipt{std::move(*bytes), std::move(*receipt)};
}

// Makes its checks and gathers the changes in memory before the one commit, so a refusal on the
// way leaves `world.json` and the receipt as they were. `receipt_bytes` is empty for a new import,
// whose receipt does not exist yet, and holds the text as read for an undo, which replaces it.
Result<model::World> write_markdown_import(const fs::path& folder, const std::string& world_bytes,
                                           const json::Value& world,
                                           const model::markdown_import::Receipt& receipt,
                                           const std::optional<std::string>& receipt_bytes,
                                           const NoteMedia& media) {
  if (auto identities = check_world_identities(world); !identities) return std::move(identities).take_error();
  // The typed record shows that the JSON reads as a World and becomes the return value. The text
  // written comes from the JSON itself, not from the record.
  auto record = model::deserialize_world_value_ref(world);
  if (!record) return std::move(record).take_error();
  if (auto maps = model::validate_world_drawn_maps(*record); !maps) return std::move(maps).take_error();
  const std::string text = json::write_pretty(world);
  if (text.size() > kWorldDocumentLimit) return make_error("The resulting World exceeds 32 MiB.");
  std::vector<FileChange> changes;
  // The hash is that of the bytes loaded at the start, which ties this change to the World the
  // plan was built on.
  changes.push_back({std::string(kWorldTransactionOwner), std::string(kWorldFileName),
                     content_hash_hex(world_bytes), text});
  auto receipt_name = markdown_receipt_file_name(receipt.id);
  if (!receipt_name) return std::move(receipt_name).take_error();
  changes.push_back(
      {"world", *receipt_name,
       receipt_bytes ? std::optional<std::string>(content_hash_hex(*receipt_bytes)) : std::nullopt,
       markdown_receipt_json(receipt)});
  // Each picture goes beside world.json, as earlier imports put it, and into the World's
  // pictures folder, where the window, the reader and the portable export find it and the
  // Markdown export looks first. A `world` that is a link or a file is no such folder: nothing
  // is written through it, and the copy beside world.json is the one the export ships.
  std::vector<DirectoryChange> folders;
  bool into_pictures_folder = false;
  // An undo passes no pictures, so it neither looks for the pictures folder nor creates one.
  if (!media.empty()) {
    auto pictures = link_metadata(folder / std::string(kWorldImagesFolderName));
    if (!pictures) return std::move(pictures).take_error();
    if (!pictures->has_value())
      folders.push_back(
          {std::string(kWorldTransactionOwner), std::string(kWorldImagesFolderName), false, true});
    // A missing folder counts as usable because the change queued just above creates it in the
    // same transaction. The first test also guards the second, which reads the metadata.
    into_pictures_folder = !pictures->has_value() || S_ISDIR((*pictures)->st_mode);
  }
  for (const auto& [name, bytes] : media) {
    std::vector<std::string> paths{name};
    if (into_pictures_folder) paths.push_back(std::string(kWorldImagesFolderName) + "/" + name);
    for (const std::string& path : paths) {
      auto metadata = link_metadata(folder / path);
      if (!metadata || !metadata->has_value()) {
        changes.push_back({std::string(kWorldTransactionOwner), path, std::nullopt, bytes});
        continue;
      }
      // A file already there is never overwritten: equal bytes need no change, and different bytes
      // stop the import before the commit.
      auto existing = read_file_limited(folder / path, kMediaLimit);
      if (!existing) return std::move(existing).take_error();
      if (*existing != bytes) return make_error("An imported asset changed. Review again.");
    }
  }
  // A snapshot of the World as it was; the import goes ahead without one.
  (void)snapshot_saved_world(folder / kWorldFileName,
                             receipt.undone ? "pre-undo-markdown-import" : "pre-markdown-import");
  TransactionOwners owners;
  owners.emplace(std::string(kWorldTransactionOwner), folder);
  if (auto committed = commit_file_transaction(folder / std::string(kWorldImportTransactionName), owners,
                                               changes, folders);
      !committed)
    return std::move(committed).take_error();
  return std::move(*record);
}

// Whether the World's picture `name`, in its pictures folder where the window keeps it, else
// beside world.json, holds exactly `bytes`: the size first, then the file's hash read block by
// block, so no picture is held whole and only the ones the notes bring back are read at all.
// A pictures folder that is a link is passed by, as the export passes it: a file from another
// place is not the World's picture, so a note's picture matching it is no reason to keep a name.
static bool same_world_picture(const fs::path& folder, const std::string& name, std::string_view bytes) {
  // Only a plain file name can match. One such as `../a.png` would lead out of the two places
  // searched, and the answer is simply that there is no match.
  if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\") != std::string::npos)
    return false;
  const fs::path pictures = folder / std::string(kWorldImagesFolderName);
  std::vector<fs::path> places;
  if (pictures_folder_at(pictures) == PicturesFolder::folder) places.push_back(pictures / name);
  places.push_back(folder / name);
  for (const fs::path& file : places) {
    auto metadata = link_metadata(file);
    if (!metadata || !metadata->has_value() || !S_ISREG((*metadata)->st_mode)) continue;
    // The first regular file found decides. If the pictures folder holds a 10 KB `a.png` and the
    // note brings 12 KB, the answer is no, even when a 12 KB copy lies beside `world.json`.
    if (static_cast<std::uint64_t>((*metadata)->st_size) != bytes.size()) return false;
    const auto digest = content_hash_of_file(file);
    return digest && *digest == content_hash_hex(bytes);
  }
  return false;
}

// Shared by preparing and applying, so both derive the plan from the same inputs in the same way
// and their revisions can be compared.
static Result<MarkdownImportPlan> plan_request(const LoadedWorldForImport& loaded,
                                               const MarkdownImportRequest& request) {
  auto sources = collect_markdown_sources(request.sources);
  if (!sources) return std::move(sources).take_error();
  std::string joined;
  // The separator goes before each source but the first, so `a.md` and `b.md` become two lines
  // with no trailing break.
  for (std::size_t i = 0; i < request.sources.size(); ++i) joined += (i ? "\n" : "") + request.sources[i];
  return plan_markdown_import(loaded.value, *sources, request.choices, joined,
                              [&loaded](const std::string& name, std::string_view bytes) {
                                // `loaded` is captured by reference, so the comparison may be used
                                // only while the planning call runs.
                                return same_world_picture(loaded.folder, name, bytes);
                              });
}

Result<MarkdownImportPlan> prepare_markdown_import(const MarkdownImportRequest& request) {
  auto guard = storage_lock();
  auto loaded = load_world_for_markdown_import(request.world_file, request.expected);
  if (!loaded) return std::move(loaded).take_error();
  return plan_request(*loaded, request);
}

Result<model::MarkdownImportResult> apply_markdown_import(const MarkdownImportRequest& request,
                                                          const std::string& revision) {
  auto guard = storage_lock();
  auto loaded = load_world_for_markdown_import(request.world_file, request.expected);
  if (!loaded) return std::move(loaded).take_error();
  auto plan = plan_request(*loaded, request);
  if (!plan) return std::move(plan).take_error();
  // The plan was rebuilt from the files as they are now, so the revision the caller reviewed is a
  // claim to test and never a plan to trust.
  if (!plan->can_import || plan->revision != revision)
    return make_error("The source, choices or World changed. Review before importing.");
  // Stamped after the revision check, so the time of applying plays no part in that comparison.
  plan->planned_world.as_object().insert_or_assign("updatedAt", json::Value(current_timestamp()));
  model::markdown_import::Receipt receipt;
  receipt.id = new_uuid_v4();
  receipt.world_id = request.expected.id;
  receipt.created_at = current_timestamp();
  // The deltas compare the World as loaded with the planned one. They are all that undo has to go
  // by, so both must be the very values passed to the write below.
  receipt.entities = domain::markdown_entry_deltas(loaded->value, plan->planned_world, "entities");
  receipt.relations = domain::markdown_entry_deltas(loaded->value, plan->planned_world, "relations");
  auto written = write_markdown_import(loaded->folder, loaded->bytes, plan->planned_world, receipt,
                                       std::nullopt, plan->new_media);
  if (!written) return std::move(written).take_error();
  return model::MarkdownImportResult{std::move(*written), receipt.id};
}

}  // namespace sorvel::persistence
