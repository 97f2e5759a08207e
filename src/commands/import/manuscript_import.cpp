/*
 * Turns a manuscript file or pasted text into a prepared book that waits in memory under a new id,
 * and later writes one or more such preparations into a project. A prepare command reads the
 * project's baseline, builds the book beside a fresh staging folder and stores them in the shared
 * `imports` state; its answer carries the id, the book and a report. Commit takes the entries out
 * by id, checks them against the project, the sources and one another, gathers their pictures and
 * runs the import transaction with the book the caller sends. Discard only drops entries. Where
 * both locks are needed, the storage lock is taken before the state's mutex, and that order has to
 * stay the same everywhere.
 */
#include "src/commands/import/manuscript_import.hpp"

#include <chrono>
#include <limits>
#include <set>
#include <system_error>

#include "json/record.hpp"
#include "json/text.hpp"
#include "src/app/arguments.hpp"
#include "src/app/command_registry.hpp"
#include "src/app/managed_states.hpp"
#include "src/commands/desktop/sync_arms.hpp"
#include "src/import/assembly/image_placement.hpp"
#include "src/import/assembly/manuscript_preparation.hpp"
#include "src/import/formats/text_importer.hpp"
#include "src/import/import_commit.hpp"
#include "src/import/staging_folder.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/folder_walks.hpp"
#include "src/persistence/files/reads/content_hash.hpp"
#include "src/persistence/files/reads/file_hash.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/files/uuid.hpp"
#include "src/persistence/files/writes/atomic_write.hpp"
#include "src/persistence/projects/unicode_text.hpp"
#include "src/persistence/provenance/provenance_store.hpp"

namespace sorvel::commands {
namespace {

namespace im = sorvel::importers;
namespace p = sorvel::persistence;

// The verified source of a DOCX preparation: its path as given and the SHA-256 of its bytes.
struct SourceCheck {
  std::string path;
  // Compared with a fresh digest twice: right after the conversion and again at commit.
  std::string sha256;
};

// Kept when the file's extension maps to a re-import format, and recorded in the project only
// after a commit of a single preparation.
struct ReimportSource {
  std::string path;  // as given
  model::ReimportFormat format = model::ReimportFormat::docx;
};

// The state holds this as a `shared_ptr<void>`, which still runs this type's destructor, so
// dropping the last reference releases the staging folder as well.
struct PreparedImport {
  // Commit reads pictures from its `assets` subfolder and does not test for null, so each held
  // entry needs a folder, even one without pictures.
  std::unique_ptr<im::StagingFolder> staging_folder;
  // The project as it was when the preparation began; commit refuses a different folder or a set
  // of preparations whose fingerprints differ.
  im::ImportBaseline baseline;
  // Commit uses this copy for its pictures only; the book that gets written comes with the commit
  // call.
  model::Book book;
  std::optional<ReimportSource> reimport_source;
  // Empty unless a "docx" preparation asked for verification; commit then skips the digest
  // comparison.
  std::optional<SourceCheck> source_check;
};

// What a preparation reports beside its book; only the answer carries it.
struct Report {
  std::uint32_t pictures_dropped = 0;
  std::vector<model::ImportedComment> comments;
  std::uint32_t comments_dropped = 0;
  std::vector<std::string> unreadable;
  std::vector<std::string> left_behind;
  std::uint32_t left_behind_documents = 0;
};

}  // namespace

// The answer of both prepare commands: the new id, the prepared book and the report.
struct ImportPreparation {
  // The key of the entry in `imports.prepared`, sent back in `preparationIds` to commit or discard
  // it.
  std::string preparation_id;
  model::Book book;
  std::vector<std::string> unreadable;
  std::vector<model::ImportedComment> comments;
  std::uint32_t comments_dropped = 0;
  std::uint32_t pictures_dropped = 0;
  std::vector<std::string> left_behind;
  std::uint32_t left_behind_documents = 0;
};
SORVEL_JSON_RECORD(ImportPreparation);

SORVEL_JSON_RECORD_TABLE(ImportPreparation, "ImportPreparation", json::RecordOptions{},
                         json::field<&ImportPreparation::preparation_id>("preparationId"),
                         json::field<&ImportPreparation::book>("book"),
                         json::field<&ImportPreparation::unreadable>("unreadable"),
                         json::field<&ImportPreparation::comments>("comments"),
                         json::field<&ImportPreparation::comments_dropped>("commentsDropped"),
                         json::field<&ImportPreparation::pictures_dropped>("picturesDropped"),
                         json::field<&ImportPreparation::left_behind>("leftBehind"),
                         json::field<&ImportPreparation::left_behind_documents>("leftBehindDocuments"));

namespace {

// The SHA-256 of a source file the author picked (links followed), read block by block: a
// DOCX of any size is verified, none is refused for its size.
std::optional<std::string> source_digest(const std::string& path) {
  p::OpenOutcome opened = p::open_for_reading(path, p::Links::Follow, std::numeric_limits<std::uint64_t>::max());
  // Failing to open and failing to read both give nullopt. An empty optional differs from every
  // string, so where the result is compared with a stored digest, a file that has gone missing
  // counts as changed.
  if (opened.problem != p::OpenProblem::None) return std::nullopt;
  auto digest = p::content_hash_of_open_file(opened.file);
  if (!digest) return std::nullopt;
  return std::move(*digest);
}

// The cast is unchecked: it relies on `hold_prepared_import` storing nothing but `PreparedImport`
// in the map. The reference lives only as long as some shared pointer to the entry.
PreparedImport& prepared_of(const std::shared_ptr<void>& entry) { return *static_cast<PreparedImport*>(entry.get()); }

std::string json_string(const std::string& text) { return json::write_pretty(json::Value(text)); }

constexpr const char* kPoisonedLock = "poisoned lock: another task failed inside";

// Runs `work` under the state's lock. A holder that ends by an exception leaves the state
// refused from then on, as what it changed half-way is not known.
template <class T, class Work>
Result<T> with_imports_locked(app::ManuscriptImports& imports, Work&& work) {
  std::lock_guard lock(imports.mutex);
  // The flag is read and set under the same mutex, so a task that was waiting while another one
  // failed sees the refusal as soon as it gets the lock.
  if (imports.unusable) return make_error(kPoisonedLock);
  try {
    // An error returned as a Result is an ordinary refusal and leaves the state usable; only an
    // exception marks it.
    return work();
  } catch (...) {
    imports.unusable = true;
    throw;
  }
}

Result<std::string> hold_prepared_import(app::ManuscriptImports& imports,
                                         std::shared_ptr<PreparedImport> record, Report report) {
  // The book is copied because the answer and the held entry each need one. This has to come
  // before the record is moved into the map below.
  ImportPreparation preparation{p::new_uuid_v4(),          record->book,
                                std::move(report.unreadable), std::move(report.comments),
                                report.comments_dropped,      report.pictures_dropped,
                                std::move(report.left_behind), report.left_behind_documents};
  // Held until committed, discarded or the application ends. On a refusal the record goes
  // here, and its staging folder with it.
  auto held = with_imports_locked<void>(imports, [&]() -> Result<void> {
    imports.prepared.emplace(preparation.preparation_id, std::move(record));
    return {};
  });
  if (!held) return std::move(held).take_error();
  // Serialised after the mutex is released, so a large book does not keep other commands from the
  // state.
  return json::write_compact(preparation);
}

// Written by hand: the payload's keys go in the order stage, done, total.
void emit_import_progress(app::AppContext& app, std::string_view stage, std::uint32_t done, std::uint32_t total) {
  // For a stage `x` at 3 of 10 this gives {"stage":"x","done":3,"total":10}. The result of the
  // emit is dropped, so a progress message that cannot be sent does not stop the import.
  const std::string payload = "{\"stage\":" + json_string(std::string(stage)) + ",\"done\":" + std::to_string(done) +
                              ",\"total\":" + std::to_string(total) + "}";
  (void)app.emit("import-progress", payload);
}

// Nothing enters `imports` until the last step, so a failure on the way leaves the state as it was
// and the staging folder goes with its local owner.
Result<std::string> prepare_file_import(app::ManuscriptImports& imports, const std::string& source_path,
                                        const std::string& project_path, const std::string& format,
                                        im::ChapterSplit split, const im::ImportProgress& progress, bool verify) {
  auto guard = p::storage_lock();
  // Read before the conversion, so the baseline describes the project the author started from, not
  // one changed in the meantime.
  auto baseline = im::read_import_baseline(project_path);
  if (!baseline) return std::move(baseline).take_error();
  auto staging = im::create_import_staging_dir();
  if (!staging) return std::move(staging).take_error();
  const std::filesystem::path source = source_path;
  if (auto fits = im::check_manuscript_format(source, format); !fits) return std::move(fits).take_error();
  auto record = std::make_shared<PreparedImport>();
  // Verification covers "docx" alone; for other formats `verify` has no effect. The digest is
  // taken before the conversion reads the file, to be compared with one taken afterwards.
  if (verify && format == "docx") {
    auto digest = source_digest(source_path);
    if (!digest) return make_error(im::coded_import_error("IMPORT_CANNOT_READ", source));
    record->source_check = SourceCheck{source_path, std::move(*digest)};
  }
  auto prepared = im::prepare_manuscript(source, (*staging)->path(), format, split, progress);
  if (!prepared) return std::move(prepared).take_error();
  // Goes by the extension of the path, not by the `format` argument, so the two may disagree.
  if (auto reimport = im::reimport_format_from_extension(source))
    record->reimport_source = ReimportSource{source_path, *reimport};
  // Equal digests on both sides of the conversion show that the book matches the bytes the stored
  // digest stands for. A file saved in between is refused here instead of being held with a digest
  // that does not fit its book.
  if (record->source_check) {
    if (source_digest(source_path) != record->source_check->sha256) return make_error("IMPORT_SOURCE_CHANGED");
  }
  record->staging_folder = std::move(*staging);
  record->baseline = std::move(*baseline);
  record->book = std::move(prepared->book);
  return hold_prepared_import(imports, std::move(record),
                              Report{prepared->pictures_dropped,
                                     std::move(prepared->comments), prepared->comments_dropped,
                                     std::move(prepared->unreadable), std::move(prepared->left_behind),
                                     prepared->left_behind_documents});
}

app::Answer prepare_manuscript_import(app::Call& call) {
  auto source_path = call.arg<std::string>("sourcePath");
  auto project_path = call.arg<std::string>("projectPath");
  auto format = call.arg<std::string>("format");
  auto split = im::chapter_split_from_text(call.optional_arg<std::string>("chapterSplit"));
  const bool verify = call.optional_arg<bool>("verifySource").value_or(false);
  auto& imports = call.state<app::ManuscriptImports>("imports");
  auto& collab = call.state<app::CollabState>("collab");
  // Captures `call` by reference, which holds because the conversion runs to its end within this
  // command.
  const im::ImportProgress progress = [&](std::string_view stage, std::uint32_t done, std::uint32_t total) {
    emit_import_progress(call.app(), stage, done, total);
  };
  auto answer = ensure_no_live_session<std::string>(collab, [&] {
    return prepare_file_import(imports, source_path, project_path, format, split, progress, verify);
  });
  if (!answer) return std::move(answer).take_error();
  // Already JSON text from `hold_prepared_import`, so it is passed on as it is, without
  // `record_answer`.
  return *answer;
}

Result<std::string> prepare_pasted_import(app::ManuscriptImports& imports, const std::string& text,
                                          const std::string& project_path, im::ChapterSplit split) {
  auto guard = p::storage_lock();
  // Any Unicode white space counts: text of only no-break or ideographic spaces is empty too.
  if (p::trim_unicode_space(text).empty()) return make_error("IMPORT_EMPTY_PASTE");
  // Read after the check for blank text, so an empty paste costs neither a baseline nor a staging
  // folder.
  auto baseline = im::read_import_baseline(project_path);
  if (!baseline) return std::move(baseline).take_error();
  auto staging = im::create_import_staging_dir();
  if (!staging) return std::move(staging).take_error();
  // `source_check` and `reimport_source` stay empty, as there is no file behind a paste; commit
  // then skips both the digest check and the re-import record.
  auto record = std::make_shared<PreparedImport>();
  record->staging_folder = std::move(*staging);
  record->baseline = std::move(*baseline);
  record->book = im::text_to_book(text, "", split, "");
  return hold_prepared_import(imports, std::move(record), Report{});
}

app::Answer prepare_pasted_manuscript(app::Call& call) {
  auto text = call.arg<std::string>("text");
  auto project_path = call.arg<std::string>("projectPath");
  auto split = im::chapter_split_from_text(call.optional_arg<std::string>("chapterSplit"));
  auto& imports = call.state<app::ManuscriptImports>("imports");
  auto& collab = call.state<app::CollabState>("collab");
  auto answer = ensure_no_live_session<std::string>(
      collab, [&] { return prepare_pasted_import(imports, text, project_path, split); });
  if (!answer) return std::move(answer).take_error();
  return *answer;
}

// Unknown ids are skipped; the dropped imports' folders go after the lock is released.
Result<void> discard_prepared_imports(app::ManuscriptImports& imports, const std::vector<std::string>& ids) {
  std::vector<std::shared_ptr<void>> dropped;
  return with_imports_locked<void>(imports, [&]() -> Result<void> {
    for (const auto& id : ids) {
      auto found = imports.prepared.find(id);
      if (found == imports.prepared.end()) continue;
      dropped.push_back(std::move(found->second));
      // The pointer was moved out first, so erasing destroys an empty one and no folder is deleted
      // under the lock. An id listed twice is simply not found the second time.
      imports.prepared.erase(found);
    }
    return {};
  });
}

// Takes neither the storage lock nor the live-session guard, since it touches only the held
// entries and not the project.
app::Answer discard_manuscript_import(app::Call& call) {
  auto ids = call.arg<std::vector<std::string>>("preparationIds");
  if (auto discarded = discard_prepared_imports(call.state<app::ManuscriptImports>("imports"), ids);
      !discarded)
    return std::move(discarded).take_error();
  return app::null_answer();
}

// Called with the state locked, after every id was found: removes them, in the order given.
std::vector<std::shared_ptr<void>> take_prepared_imports(app::ManuscriptImports& imports,
                                                         const std::vector<std::string>& ids) {
  std::vector<std::shared_ptr<void>> taken;
  for (const auto& id : ids) {
    // Dereferenced without a test for the end of the map. An id given twice would be gone at its
    // second turn, which is why commit refuses duplicates before it gets here.
    auto found = imports.prepared.find(id);
    taken.push_back(std::move(found->second));
    imports.prepared.erase(found);
  }
  return taken;
}

// Needs at least one entry. Comparing with the first is enough, as equality carries over: with
// fingerprints A, A, B the third differs and the answer is true.
bool baselines_differ(const std::vector<std::shared_ptr<void>>& taken) {
  const std::string first = im::baseline_fingerprint(prepared_of(taken.front()).baseline);
  for (const auto& entry : taken)
    if (im::baseline_fingerprint(prepared_of(entry).baseline) != first) return true;
  return false;
}

// Taking the entries is final: if a later step fails they are not put back, and a new try with the
// same ids gets "IMPORT_PREPARATION_EXPIRED" until the sources are prepared again.
Result<model::Book> commit_prepared_imports(app::ManuscriptImports& imports, const std::string& project_path,
                                            const std::vector<std::string>& ids, model::Book book) {
  auto guard = p::storage_lock();
  // A set drops repeats, so ids a, b, a give 2 against 3 and are refused.
  if (ids.empty() || std::set<std::string>(ids.begin(), ids.end()).size() != ids.size())
    return make_error("IMPORT_PREPARATION_MISSING");
  // The baseline's folder is compared with this resolved form, so a path spelled another way still
  // finds its own project.
  auto folder = p::canonical_path(project_path);
  if (!folder) return std::move(folder).take_error();
  auto taken = with_imports_locked<std::vector<std::shared_ptr<void>>>(
      imports, [&]() -> Result<std::vector<std::shared_ptr<void>>> {
        // Every id is checked before any is removed, all under one lock. A refusal at the second
        // of three ids therefore leaves all three held.
        for (const auto& id : ids) {
          auto found = imports.prepared.find(id);
          if (found == imports.prepared.end()) return make_error("IMPORT_PREPARATION_EXPIRED");
          if (prepared_of(found->second).baseline.project_folder != *folder)
            return make_error("IMPORT_OTHER_PROJECT");
        }
        return take_prepared_imports(imports, ids);
      });
  if (!taken) return std::move(taken).take_error();
  // Hashing runs after the state's mutex is released, as a large source takes time; the storage
  // lock stays held.
  for (const auto& entry : *taken) {
    const auto& check = prepared_of(entry).source_check;
    if (!check) continue;
    if (source_digest(check->path) != check->sha256) return make_error("IMPORT_SOURCE_CHANGED");
  }
  // Only the first entry's baseline goes to the transaction below, so the others must describe the
  // same project state.
  if (baselines_differ(*taken)) return make_error("IMPORT_PROJECT_CHANGED");

  // A new folder gathers the pictures of all the preparations, because the transaction takes a
  // single staged folder.
  auto staging = im::create_import_staging_dir();
  if (!staging) return std::move(staging).take_error();
  const auto staged = (*staging)->path() / "assets";
  // Keyed by asset id, so each picture is listed once and the final list is in id order, whatever
  // order the preparations came in.
  std::map<std::string, model::ImageAsset> accepted;
  for (const auto& entry : *taken) {
    const auto& prepared = prepared_of(entry);
    if (auto placed = im::stage_book_images(prepared.staging_folder->path() / "assets", prepared.book,
                                            (*staging)->path());
        !placed)
      return std::move(placed).take_error();
    for (const auto& asset : prepared.book.assets) {
      auto [place, inserted] = accepted.emplace(asset.id, asset);
      // Two preparations may share an asset id if their records are equal as JSON. The same id
      // with, say, another field value is a conflict, since one record would silently replace the
      // other.
      if (!inserted && json::to_value(place->second) != json::to_value(asset)) return make_error("IMPORT_IMAGE_CONFLICT");
    }
  }
  std::vector<model::ImageAsset> images;
  // Moves the records out of the map, which is not used after this.
  for (auto& [id, asset] : accepted) images.push_back(std::move(asset));
  if (auto committed = im::commit_import_transaction(prepared_of(taken->front()).baseline, staged, images,
                                                     book, "pre-import");
      !committed)
    return std::move(committed).take_error();
  // Reached only once the transaction has succeeded, so a refused import leaves no event.
  p::append_provenance_event(*folder, model::EventKind::import);
  // With several preparations there is no single file to import again, so none is recorded.
  if (taken->size() == 1)
    if (const auto& source = prepared_of(taken->front()).reimport_source)
      im::record_reimport_source(*folder, source->path, source->format);
  return book;
}

app::Answer commit_manuscript_import(app::Call& call) {
  auto project_path = call.arg<std::string>("projectPath");
  auto ids = call.arg<std::vector<std::string>>("preparationIds");
  auto book = call.arg<model::Book>("book");
  auto& imports = call.state<app::ManuscriptImports>("imports");
  auto& collab = call.state<app::CollabState>("collab");
  // The book is captured by reference and copied into the commit, which works on its own copy and
  // returns it as the answer.
  auto answer = ensure_no_live_session<model::Book>(
      collab, [&] { return commit_prepared_imports(imports, project_path, ids, book); });
  if (!answer) return std::move(answer).take_error();
  return app::record_answer(*answer);
}

// Answers null when the project has no status to report, so the caller has to expect either a
// record or null.
app::Answer reimport_last_source(app::Call& call) {
  auto project_path = call.arg<std::string>("projectPath");
  auto status = im::reimport_source_status(project_path);
  return status ? app::record_answer(*status) : app::null_answer();
}

}  // namespace

void register_manuscript_import_commands(app::AppContext& app) {
  // Folders left by a preparation that a crash ended are removed at start-up, beside it: the
  // temporary folder may hold thousands of entries, and no command waits for the sweep (a live
  // preparation holds its folder's lock, which the sweep respects). With no thread to be had, the
  // program starts without it: the next start-up sweeps.
  try {
    app.runtime().spawn_blocking([] { (void)im::sweep_stale_staging_folders(); });
  } catch (const std::system_error&) {
  }
  app::register_command(app, "prepare_manuscript_import", prepare_manuscript_import);
  app::register_command(app, "prepare_pasted_manuscript", prepare_pasted_manuscript);
  app::register_command(app, "discard_manuscript_import", discard_manuscript_import);
  app::register_command(app, "commit_manuscript_import", commit_manuscript_import);
  app::register_command(app, "reimport_last_source", reimport_last_source);
  // The remaining import commands have register functions of their own and are attached from here,
  // `comment_threads_import` among them.
  register_manuscript_template_command(app);
  register_reimport_commands(app);
  register_comment_threads_command(app);
}

}  // namespace sorvel::commands
