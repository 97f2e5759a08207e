/*
 * Works out everything a series transfer would change without writing any of it. The scope step
 * finds the series, its first book and the optional source book, and fixes the root folders, the
 * destination name and the book identities; recovery uses the same step to check ownership. The
 * plan step then builds the shared World, the media copies, the optional backup of the original
 * and the new registry text, and turns them into file and directory changes. A hash over all of
 * that becomes the review's revision, so the same inputs must give the same rows in the same
 * order.
 */
#include "src/persistence/world/series_transfer/series_transfer_plan.hpp"

#include <algorithm>
#include <set>

#include "json/named_readers.hpp"
#include "json/record.hpp"
#include "json/text.hpp"
#include "model/book/book.hpp"
#include "model/series/origin_receipt.hpp"
#include "model/story/utf.hpp"
#include "model/world/results/operation_record_fields.hpp"
#include "model/world/world_document.hpp"
#include "src/domain/world/operations/ordering.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/reads/content_hash.hpp"
#include "src/persistence/files/reads/regular_files.hpp"
#include "src/persistence/files/uuid.hpp"
#include "src/persistence/recovery/recovery_gates.hpp"
#include "src/persistence/series/member_books.hpp"
#include "src/persistence/series/series_seed_book.hpp"
#include "src/persistence/world/entry_changes/world_merge_store.hpp"
#include "src/persistence/world/portable_media/portable_media_check.hpp"
#include "src/persistence/world/promotion/project_documents.hpp"
#include "src/persistence/world/series_transfer/world_media_tree.hpp"
#include "src/persistence/world/store/world_file_store.hpp"

namespace sorvel::persistence {
namespace fs = std::filesystem;
using model::world_promotion::Identity;

namespace {

constexpr std::uint64_t kTransferLimit = 536'870'912;  // 512 MiB

// The member with the smallest position; the one listed first on a tie.
const model::SeriesBookRef& first_book(const model::Series& series) {
  // The list must not be empty; the scope step refuses a series without books before it calls
  // this. The result refers into the series passed in.
  const model::SeriesBookRef* first = &series.books.front();
  for (const model::SeriesBookRef& book : series.books)
    if (book.position < first->position) first = &book;
  return *first;
}

}  // namespace

// Takes the positional form of the record; recovery calls it when the stored marker is an array.
Result<model::SeriesTransferRecord> read_series_transfer_record_array(json::Value&& array) {
  return json::take_value<model::SeriesTransferRecord>(std::move(array));
}
Result<model::series_transfer::Request> read_series_transfer_request_array(json::Value&& array) {
  return json::take_value<model::series_transfer::Request>(std::move(array));
}
Result<Identity> read_book_identity_array(json::Value&& array) {
  return json::take_value<Identity>(std::move(array));
}

namespace {
// The transfer record's request and the book identities of both recovery records are read
// through their record entries, which send an array here.
constexpr json::NamedReaders kTransferRequestReaders{
    &json::positional_entry<model::series_transfer::Request, &read_series_transfer_request_array>, nullptr,
    nullptr, nullptr};
// A book identity given as an object goes to the identity's own reader.
Result<void> book_identity_entry(json::Value& in, void* out) {
  // An object is sent to the identity's own reader, and everything else is handled as a positional
  // entry.
  if (in.is_object()) return json::borrowed_reader<Identity, &model::world_promotion::read_identity_from_value>(in, out);
  return json::positional_entry<Identity, &read_book_identity_array>(in, out);
}
Result<Identity> book_identity_value(const json::Value& value) {
  if (value.is_object()) return model::world_promotion::read_identity_from_value(value);
  return json::read_value<Identity>(value);
}
constexpr json::NamedReaders kBookIdentityReaders{
    &book_identity_entry, &json::borrowed_reader<Identity, &book_identity_value>, nullptr, nullptr};
// The array exists so that the three calls run during static initialisation; its values are not
// read, hence maybe_unused.
[[maybe_unused]] const bool kEntriesNamed[] = {
    json::read_through(model::kTransferRequestEntry, kTransferRequestReaders),
    json::read_through(model::kTransferIdentityEntry, kBookIdentityReaders),
    json::read_through(model::kBookIdentityEntry, kBookIdentityReaders)};
}  // namespace

// Roots are compared as paths and not as text, so "/a//b" equals "/a/b". Both hashes must match as
// well: a book edited in place no longer counts as the same one.
bool same_identity(const Identity& a, const Identity& b) {
  return fs::path(a.root) == fs::path(b.root) && a.manifest_hash == b.manifest_hash &&
         a.book_hash == b.book_hash;
}

// Collects what the transfer touches and refuses an unclear request. The roots are labelled
// "registry", "destination" and, with a source book, "source"; the planned changes name their
// owner by these labels. With recovering set, the only check relaxed is the one against an
// existing World path.
Result<SeriesTransferScope> resolve_series_transfer_scope(const fs::path& registry,
                                                          const model::series_transfer::Request& request,
                                                          bool recovering) {
  if (request.promote && !request.source_project) return make_error("Choose a book World to promote.");
  auto registry_folder = parent_of(registry);
  // A bare registry name, with an empty parent, is refused here, whereas registry_folder turns it
  // into ".".
  if (!registry_folder || registry_folder->empty())
    return make_error("The series registry folder is missing.");
  auto canonical_registry = canonical_path(*registry_folder);
  if (!canonical_registry) return std::move(canonical_registry).take_error();
  SeriesTransferScope scope;
  scope.registry_name = last_component(registry);
  // The name becomes part of the JSON that the revision is hashed from, so it has to be valid
  // text.
  if (!json::is_valid_utf8(scope.registry_name)) return make_error("Invalid registry filename.");
  scope.roots["registry"] = *canonical_registry;

  auto registry_file = resolve_transaction_path(scope.roots, "registry", scope.registry_name);
  if (!registry_file) return std::move(registry_file).take_error();
  auto bytes = read_optional_regular_file(*registry_file);
  if (!bytes) return std::move(bytes).take_error();
  if (!bytes->has_value()) return make_error("The required file is missing: " + registry_file->string());
  // The exact bytes are kept because the registry's before hash is taken from them; writing the
  // parsed document again could give different text.
  scope.registry_bytes = std::move(**bytes);
  auto document = json::parse(scope.registry_bytes);
  if (!document) return std::move(document).take_error();
  auto list = json::read_value<std::vector<model::Series>>(*document);
  if (!list) return std::move(list).take_error();
  // The plan edits this parsed document and not the typed list, so members the model does not read
  // stay in the registry.
  scope.registry_document = std::move(*document);

  // Every match is counted, not just the first, so two series sharing an id are refused instead of
  // one being picked.
  int matches = 0;
  for (const model::Series& series : *list)
    if (series.id == request.series_id) scope.series = series, ++matches;
  if (matches != 1) return make_error("The series is missing or its identity is ambiguous.");
  if (!recovering && scope.series.world_path) return make_error("That series already has a World.");
  if (scope.series.books.empty()) return make_error("Add a book to this series before starting its World.");

  // The book with the lowest position, not the first one listed, decides where the shared World
  // goes: its parent folder becomes the destination root.
  auto first = canonical_path(first_book(scope.series).project_path);
  if (!first)
    return make_error(
        "The first book's folder is unavailable. Find it again before starting the series World.");
  auto first_seed = load_series_seed_book(*first);
  if (!first_seed) return std::move(first_seed).take_error();
  // The first book's identity always precedes the source's. Recovery compares identities by index,
  // so this order must not change.
  scope.identities.push_back(first_seed->identity);
  auto parent = parent_of(*first);
  if (!parent || parent->empty()) return make_error("The first book has no parent folder.");
  scope.roots["destination"] = *parent;
  auto shared = series_world_folder_path(*first, scope.series.name);
  if (!shared) return make_error("The series name cannot be used for a World folder.");
  scope.folder_name = last_component(*shared);
  auto resolved = resolve_transaction_path(scope.roots, "destination", scope.folder_name);
  if (!resolved) return std::move(resolved).take_error();
  // The resolved path has to be exactly the parent joined with the folder name; one that leads
  // anywhere else is refused.
  if (*resolved != *parent / scope.folder_name) return make_error("The World destination changed.");

  if (request.source_project) {
    auto source = canonical_path(*request.source_project);
    if (!source) return make_error("The source book folder is unavailable.");
    // Counts the source's appearances across all series, not just the requested one.
    int memberships = 0;
    bool in_requested = false;
    for (const model::Series& series : *list)
      for (const model::SeriesBookRef& member : series.books) {
        auto folder = canonical_path(member.project_path);
        // A member whose folder cannot be resolved is skipped, so an unavailable book elsewhere
        // does not block the transfer.
        if (!folder || *folder != *source) continue;
        ++memberships;
        // Overwritten by each match, which is enough because the check below accepts exactly one.
        // A book listed in two series gives memberships 2 and is refused; one listed once in
        // another series fails on this flag.
        in_requested = series.id == request.series_id;
      }
    if (memberships != 1 || !in_requested)
      return make_error(
          "The source book must belong only to the selected series. Review its membership first.");
    auto seed = load_series_seed_book(*source);
    if (!seed) return std::move(seed).take_error();
    // When the source is also the first book, its identity is already there and is not added
    // twice, so the list holds one or two entries.
    const bool listed =
        std::any_of(scope.identities.begin(), scope.identities.end(),
                    [&](const Identity& known) { return same_identity(known, seed->identity); });
    if (!listed) scope.identities.push_back(seed->identity);
    scope.roots["source"] = *source;
  }
  return scope;
}

// Builds the plan for a given id and time. It takes both as arguments, so that preparing and
// applying can run it with equal inputs and compare the revisions.
Result<SeriesTransferPlan> plan_series_transfer(const fs::path& registry,
                                                const model::series_transfer::Request& request,
                                                const std::string& world_id, const std::string& prepared_at) {
  // On apply these values come from the review handed in, so they are checked again here.
  if (!is_uuid(world_id) || !rfc3339_instant(prepared_at))
    return make_error("Invalid World transfer review identity.");
  auto scope = resolve_series_transfer_scope(registry, request, false);
  if (!scope) return std::move(scope).take_error();
  SeriesTransferPlan plan;
  plan.scope = std::move(*scope);
  // Refers to the scope inside the plan, since the local one has just been moved from.
  const SeriesTransferScope& s = plan.scope;
  const bool source = request.source_project.has_value();

  auto destination = resolve_transaction_path(s.roots, "destination", s.folder_name);
  if (!destination) return std::move(destination).take_error();
  if (auto gate = ensure_output_outside_pending_recovery(*destination); !gate)
    return std::move(gate).take_error();
  // Whatever already stands at the destination, even an empty folder, stops the transfer; it is
  // never merged into.
  auto occupied = inspect_path(*destination);
  if (!occupied) return std::move(occupied).take_error();
  if (*occupied)
    return make_error(
        "The destination folder already exists. Choose a different series name or find its existing World.");
  // Each book involved must be free of pending work of its own before its files are read.
  for (const Identity& identity : s.identities) {
    if (auto r = check_suggestion_recovery(identity.root); !r) return std::move(r).take_error();
    if (auto r = ensure_no_pending_recovery(identity.root); !r) return std::move(r).take_error();
  }

  json::Value world;
  WorldMediaTree media;
  std::optional<std::string> source_bytes, source_hash, source_file, source_name;
  if (source) {
    auto world_path = resolve_transaction_path(s.roots, "source", "world.json");
    if (!world_path) return std::move(world_path).take_error();
    if (auto r = refuse_branch_world(*world_path); !r) return std::move(r).take_error();
    auto bytes = read_optional_regular_file(*world_path);
    if (!bytes) return std::move(bytes).take_error();
    if (!bytes->has_value()) return make_error("The required file is missing: " + world_path->string());
    auto parsed = json::parse(**bytes);
    if (!parsed) return make_error("The source World is unreadable: " + parsed.error());
    // The typed reading shows that the World is readable and supplies its name. The transfer
    // itself goes on with the parsed JSON.
    auto typed = model::deserialize_world_value_ref(*parsed);
    if (!typed) return make_error("The source World is unreadable: " + typed.error());
    source_file = world_path->string();
    source_name = typed->name;
    // Hashed before the bytes are moved on the next line. This hash becomes the expected content
    // when promotion removes the source file, and it also enters the revision.
    source_hash = content_hash_hex(**bytes);
    source_bytes = std::move(**bytes);
    auto collected = collect_world_media_folder(s.roots, "source");
    if (!collected) return std::move(collected).take_error();
    media = std::move(*collected);
    auto prepared = prepare_world_value_for_write(std::move(*parsed));
    if (!prepared) return std::move(prepared).take_error();
    world = std::move(*prepared);
  } else {
    // Without a source book the World starts new, with no media and no source details in the
    // review.
    world = model::write_world(model::new_world(world_id, s.series.name, prepared_at));
  }
  if (!world.is_object()) return make_error("invalid type: the World must be an object");
  // A copied World gets its own id, name and update time, so it is not mistaken for the book's
  // World. For a new World these lines settle the same fields again.
  world.as_object().insert_or_assign("id", json::Value(world_id));
  world.as_object().insert_or_assign("name", json::Value(std::string(model::utf::trim(s.series.name))));
  world.as_object().insert_or_assign("updatedAt", json::Value(prepared_at));
  // Read again after the edits, so what is checked, counted and searched for media is the World
  // that will be written.
  auto shared_world = model::deserialize_world_value_ref(world);
  if (!shared_world) return std::move(shared_world).take_error();
  // Missing media do not stop the transfer; they are listed in the review.
  const std::vector<std::string> missing = collect_portable_media(*shared_world, media.files).missing;

  // Paths inside the shared World folder -> content.
  std::map<std::string, std::string> written;
  // A set here and a map above give sorted rows without duplicates, which keeps the revision
  // repeatable. Sorting also puts a folder before its subfolders, as "world" comes before
  // "world/maps".
  std::set<std::string> folders(media.folders.begin(), media.folders.end());
  for (const auto& [path, bytes] : media.files) written[path] = bytes;
  // Set after the media are copied in, so the prepared World would win over a media file of that
  // path.
  written["world.json"] = json::write_pretty(world);
  const fs::path shared_path = *destination;
  std::optional<std::string> original_backup;
  // The scope step refuses a promotion without a source, so the source's bytes, hash and path are
  // all set here.
  if (request.promote) {
    folders.insert(".world-origin");
    // The original bytes, not the prepared World, so the backup matches the hash stored in the
    // receipt.
    written[".world-origin/world.json"] = *source_bytes;
    auto documents = load_project_documents(s.roots.at("source"));
    if (!documents) return std::move(documents).take_error();
    model::OriginReceipt receipt;
    receipt.version = 2;
    receipt.source_file = *source_file;
    receipt.source_sha256 = *source_hash;
    receipt.created_at = prepared_at;
    receipt.series_id = request.series_id;
    receipt.world_id = world_id;
    receipt.source_book_id = documents->book.id;
    receipt.asset_hashes.emplace();
    for (const auto& [path, bytes] : media.files) (*receipt.asset_hashes)[path] = content_hash_hex(bytes);
    receipt.asset_directories = media.folders;
    for (const std::string& folder : media.folders) folders.insert(".world-origin/" + folder);
    for (const auto& [path, bytes] : media.files) written[".world-origin/" + path] = bytes;
    written[".world-origin/receipt.json"] = json::write_pretty(receipt);
    original_backup = (shared_path / ".world-origin/world.json").string();
  }
  if (!domain::has_world_entry(media.folders)) folders.insert("world");

  // Promotion counts media twice, once in the World and once in the backup: 200 MiB of media make
  // 400 MiB plus the JSON and pass, 300 MiB make 600 MiB and are refused. A total of exactly the
  // limit passes.
  std::uint64_t total = 0;
  for (const auto& [path, bytes] : written) total += bytes.size();
  if (total > kTransferLimit)
    return make_error("The shared World and complete original backup exceed the 512 MiB transfer limit.");

  // The shared folder comes first, ahead of the folders inside it.
  plan.directories.push_back(DirectoryChange{"destination", s.folder_name, false, true});
  for (const std::string& folder : folders)
    plan.directories.push_back(DirectoryChange{"destination", s.folder_name + "/" + folder, false, true});
  // No before hash means that the file must be new. The bytes are moved out, so the total above
  // has to be taken earlier.
  for (auto& [path, bytes] : written)
    plan.files.push_back(
        FileChange{"destination", s.folder_name + "/" + path, std::nullopt, std::move(bytes)});
  // Promotion takes world.json out of the source book: the before hash pins the content that was
  // read, and no after content marks a removal. Without promotion the source book gets no change
  // at all.
  if (request.promote) plan.files.push_back(FileChange{"source", "world.json", source_hash, std::nullopt});

  // A copy is edited, which leaves the scope's document as it was read. The loop looks for the
  // series in the raw JSON, because the typed series found earlier does not point into it.
  json::Value registry_document = s.registry_document;
  json::Value* entry = nullptr;
  if (registry_document.is_array())
    for (json::Value& item : registry_document.as_array())
      if (item.is_object() && item.find("id") && item["id"].is_string() &&
          item["id"].as_string() == request.series_id) {
        entry = &item;
        break;
      }
  if (!entry) return make_error("The series disappeared.");
  entry->as_object().insert_or_assign("worldPath", json::Value(shared_path.string()));
  std::string registry_after = json::write_pretty(registry_document);
  plan.record.version = 1;
  plan.record.request = {request.series_id, request.source_project, request.promote};
  plan.record.registry_before = content_hash_hex(s.registry_bytes);
  // Both hashes go into the record, and recovery accepts a registry matching either. This one is
  // taken before the text is moved into the file change below.
  plan.record.registry_after = content_hash_hex(registry_after);
  plan.record.identities = s.identities;
  plan.record.destination = shared_path.string();
  plan.files.push_back(
      FileChange{"registry", s.registry_name, plan.record.registry_before, std::move(registry_after)});

  // From here the basis of the revision is built: the record, the roots, one row for each file and
  // folder change, and the source hash. File contents enter only as hashes, and a removed file has
  // null in place of the after hash.
  json::Object roots;
  for (const auto& [label, root] : s.roots) roots.insert_or_assign(label, json::Value(root.string()));
  json::Array file_rows, folder_rows;
  for (const FileChange& change : plan.files)
    file_rows.emplace_back(
        json::Array{json::Value(change.owner), json::Value(change.path), json::to_value(change.before),
                    change.after ? json::Value(content_hash_hex(*change.after)) : json::Value()});
  for (const DirectoryChange& change : plan.directories) folder_rows.emplace_back(json::to_value(change));
  // Anything the review should be sensitive to has to be part of this array; a change left out
  // would pass the comparison on apply unnoticed.
  const json::Value basis(json::Array{json::to_value(plan.record), json::Value(std::move(roots)),
                                      json::Value(std::move(file_rows)), json::Value(std::move(folder_rows)),
                                      json::to_value(source_hash)});

  model::SeriesTransferReview& review = plan.review;
  review.request = request;
  // Stored so that the apply can hand the same id and time back to this function.
  review.world_id = world_id;
  review.prepared_at = prepared_at;
  review.revision = content_hash_hex(json::write_pretty(basis));
  review.series_name = s.series.name;
  for (const model::SeriesBookRef& book : s.series.books) review.book_projects.push_back(book.project_path);
  review.destination = shared_path.string();
  review.source_file = source_file;
  review.source_name = source_name;
  review.original_backup = original_backup;
  // Counted from the World as it will be written, while the asset figures cover the media once,
  // without the backup's second copy.
  review.entities = shared_world->entities.size();
  review.assets = media.files.size();
  review.asset_bytes = media.bytes;
  review.missing_media = missing;
  // Moved last, after its text, entity count and media list have been taken.
  plan.world = std::move(world);
  return plan;
}

}  // namespace sorvel::persistence
