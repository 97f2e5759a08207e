/*
 * Opens a project for work on its suggested edits and commits an accepted suggestion. Opening
 * passes the recovery checks first, then reads the book and the manifest under the storage lock
 * into a context that holds each as raw bytes and as a parsed value. The commit takes that context
 * back and hands the new book, suggestions and manifest to one transaction. The context's bytes
 * must stay as they were read, because the commit hashes them to say which old content it
 * replaces.
 */
#include "src/persistence/suggestion_store/suggestion_context.hpp"

#include "json/text.hpp"
#include "model/book/book.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/reads/book_reads.hpp"
#include "src/persistence/files/reads/content_hash.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/files/timestamp.hpp"
#include "src/persistence/projects/project_files.hpp"
#include "src/persistence/projects/project_paths.hpp"
#include "src/persistence/projects/project_store.hpp"
#include "src/persistence/recovery/pending_recoveries.hpp"
#include "src/persistence/recovery/recovery_gates.hpp"
#include "src/persistence/suggestion_store/suggestion_recovery.hpp"
#include "src/persistence/transactions/journalled_transaction.hpp"

namespace sorvel::persistence {
namespace {

namespace fs = std::filesystem;

Result<model::Book> book_from_value(const json::Value& value) {
  // The value goes through the book model, so JSON that is well formed but not a book is refused
  // here.
  auto book = model::deserialize_book_value(value);
  if (!book) return make_error("Invalid manuscript: " + book.error());
  return book;
}

}  // namespace

// Only the verdict matters; the book that was read is thrown away.
Result<void> check_book_value(const json::Value& book) {
  auto read = book_from_value(book);
  if (!read) return std::move(read).take_error();
  return {};
}

Result<SuggestionStoreContext> open_suggestion_store(const fs::path& folder) {
  auto canonical = canonical_path(folder);
  if (!canonical) return std::move(canonical).take_error();
  // The gates run in turn on the canonical path, and the first refusal ends the call before the
  // book is read.
  if (auto base = refuse_branch_base(*canonical); !base) return std::move(base).take_error();
  if (auto pending = check_pending_recoveries(*canonical); !pending) return std::move(pending).take_error();
  if (auto gate = check_suggestion_transaction(*canonical); !gate) return std::move(gate).take_error();
  if (auto gate = ensure_no_pending_recovery(*canonical); !gate) return std::move(gate).take_error();

  // Released when the function returns, so the context outlives the lock and the files may change
  // before a commit.
  StorageGuard guard = storage_lock();
  auto manifest = resolve_project_files(*canonical);
  if (!manifest) return make_error(manifest.error_text());
  // The commit writes the suggestions file into this same folder, so a book or styles file under a
  // reserved name could collide with it.
  if (is_reserved_suggestion_name(manifest->book_file) ||
      is_reserved_suggestion_name(manifest->styles_file)) {
    return make_error("The project uses a reserved suggested-edits filename.");
  }
  auto book_path = resolve_project_child_path(*canonical, manifest->book_file, ChildKind::File);
  if (!book_path) return make_error(book_path.error_text());
  SuggestionStoreContext context;
  context.project_folder = *canonical;
  context.book_file_name = manifest->book_file;
  auto book_bytes = read_book_bytes(*book_path);
  if (!book_bytes) return std::move(book_bytes).take_error();
  // Stored before parsing, so the parsed value and the hash made at commit time come from the same
  // bytes.
  context.book_bytes = std::move(*book_bytes);
  auto book_value = json::parse(context.book_bytes);
  if (!book_value) return std::move(book_value).take_error();
  context.book_value = std::move(*book_value);
  auto book = book_from_value(context.book_value);
  if (!book) return std::move(book).take_error();
  context.book_id = book->id;
  // Only a failure counts here; the state itself is not kept.
  if (auto state = companion_book_state(*canonical, *book); !state) return make_error(state.error_text());

  // The manifest's raw bytes are needed as well as the names resolved above: the commit hashes
  // them and edits the parsed value.
  auto manifest_bytes = read_file(*canonical / kManifestFile, FileKind::Manifest);
  if (!manifest_bytes) return std::move(manifest_bytes).take_error();
  context.manifest_bytes = std::move(*manifest_bytes);
  auto manifest_value = json::parse(context.manifest_bytes);
  if (!manifest_value) return std::move(manifest_value).take_error();
  context.manifest_value = std::move(*manifest_value);
  return context;
}

Result<void> commit_suggestion_acceptance(const SuggestionStoreContext& context, const json::Value& new_book,
                                          const json::Value& new_document,
                                          const std::string& old_suggestions) {
  // The new book is checked against the model before any change is put together.
  auto book = book_from_value(new_book);
  if (!book) return std::move(book).take_error();
  auto music = check_bible_source_music(*book);
  if (!music) return std::move(music).take_error();
  // A copy, since the context is const. Keys not set below keep their values from the manifest as
  // it was opened.
  json::Value manifest = context.manifest_value;
  if (!manifest.is_object()) return make_error("Invalid manifest: the manifest is not an object");
  // The version is raised only when the check answers true; otherwise it stays as it was.
  if (*music) manifest.as_object().insert_or_assign("version", json::Value("2"));
  manifest.as_object().insert_or_assign("updatedAt", json::Value(current_timestamp()));

  // Each change pairs the hash of the old content with the new text. The three go into one
  // transaction because the book, its suggestions and the manifest have to move together.
  const std::vector<FileChange> changes{
      {"project", context.book_file_name, content_hash_hex(context.book_bytes), json::write_pretty(new_book)},
      {"project", kSuggestionsFile, content_hash_hex(old_suggestions), json::write_pretty(new_document)},
      {"project", kManifestFile, content_hash_hex(context.manifest_bytes), json::write_pretty(manifest)},
  };
  // The key "project" must match the first field of each change above, as it ties them to this
  // folder.
  const TransactionOwners owners{{"project", context.project_folder}};
  return commit_file_transaction(context.project_folder / kSuggestionTransactionFolder, owners, changes, {});
}

}  // namespace sorvel::persistence
