// Writing an import into a book project: the saved state an import was prepared against (its
// baseline), and the one journalled transaction that adds the pictures and replaces the book
// file and the manifest together. A crash part-way leaves ".manuscript-import-transaction" in
// the project, which opening the book finishes or rolls back.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/record.hpp"
#include "json/result.hpp"
#include "model/book/book.hpp"
#include "src/persistence/transactions/journalled_transaction.hpp"
#include "src/persistence/transactions/owner_paths.hpp"
#include "src/persistence/transactions/transaction_journal.hpp"

namespace sorvel::importers {

struct ImportBaseline {
  std::filesystem::path project_folder;  // canonical
  model::Book book;
  model::ProjectManifest manifest;
  std::string book_bytes;
  std::string manifest_bytes;
};

Result<ImportBaseline> read_import_baseline(const std::string& project_path);

// Project folder and digests of the saved book and manifest: two baselines with equal
// fingerprints saw the same saved state.
std::string baseline_fingerprint(const ImportBaseline& baseline);

// Checks the project still holds the baseline and that `book` belongs to it, keeps a snapshot
// of the saved book under `snapshot_reason` ("pre-import"), then commits the staged pictures of
// `accepted_images`, the book and the manifest (new updatedAt).
Result<void> commit_import_transaction(const ImportBaseline& baseline, const std::filesystem::path& staged_images,
                                       const std::vector<model::ImageAsset>& accepted_images,
                                       const model::Book& book, std::string_view snapshot_reason);

// The book and the manifest as the commit writes them: two-space indentation, keys in the order
// of their files.
std::string book_to_pretty_json(const model::Book& book);
std::string manifest_to_pretty_json(const model::ProjectManifest& manifest);

// The import's journalled transaction in ".manuscript-import-transaction" of the project folder;
// with nothing to change it succeeds without touching anything.
Result<void> run_manuscript_import_transaction(const std::filesystem::path& project_folder,
                                               const persistence::TransactionOwners& owners,
                                               const std::vector<persistence::FileChange>& files,
                                               const std::vector<persistence::DirectoryChange>& folders);

// The content of "reimport-source.json": the source file's path, its re-import format and its
// modification time in milliseconds since 1970.
struct Stored {
  std::string path;
  model::ReimportFormat format = model::ReimportFormat::docx;
  std::uint64_t modified_ms = 0;
  bool operator==(const Stored&) const = default;
};
SORVEL_JSON_RECORD(Stored);

// The answer of reimport_last_source: the recorded source, whether it is still there and whether
// it was modified since.
struct ReimportSourceStatus {
  std::string path;
  std::string file_name;
  model::ReimportFormat format = model::ReimportFormat::docx;
  bool exists = false;
  bool changed = false;
  bool operator==(const ReimportSourceStatus&) const = default;
};
SORVEL_JSON_RECORD(ReimportSourceStatus);

// Reads and parses a "reimport-source.json" under the storage lock.
Result<Stored> read_reimport_source_file(const std::filesystem::path& path);

// Best effort: "reimport-source.json" names the source, its format and its modification time.
void record_reimport_source(const std::filesystem::path& project_folder, const std::filesystem::path& source,
                            model::ReimportFormat format);

// The recorded source of the last single-file import, or nothing when no usable record exists.
std::optional<ReimportSourceStatus> reimport_source_status(const std::string& project_path);

}  // namespace sorvel::importers
