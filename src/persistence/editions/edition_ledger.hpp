// The editions ledger of a book (`editions.json` beside `book.json`): the exports the author
// recorded as released, newest first, each with a fingerprint of the book's content then, one
// FNV-1a digest per outline section, so that a later state of the book can be set against it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "json/result.hpp"
#include "model/book/book.hpp"
#include "model/feature/writing/writing_workflow.hpp"
#include "model/style/feature_records.hpp"
#include "src/persistence/projects/project_error.hpp"

namespace sorvel::persistence {

// The whole file, whatever its size and through a link, under the storage lock: Io when it is
// missing or cannot be read, Json when the reader refuses it. Its version is not looked at.
ProjectResult<model::EditionLedger> read_editions_file(const std::filesystem::path& path);
// Never fails: a missing, unreadable or damaged file, or another version, reads as the empty
// version-1 ledger.
model::EditionLedger load_editions_ledger(const std::filesystem::path& project);
// "The edition ledger could not be written." on any failure; the old file stays whole.
Result<void> save_editions_ledger(const std::filesystem::path& project, const model::EditionLedger& ledger);

// One fingerprint per outline section, in pre-order (a volume before its children).
Result<std::vector<model::SectionFingerprint>> section_fingerprints(const model::Book& book);
Result<std::string> edition_content_hash(const model::Book& book);

Result<model::EditionLedger> record_edition_export(const std::filesystem::path& project,
                                                   const model::EditionRecordInput& entry);
// The record before all others, saved with the rest: "The edition ledger could not be written."
// when the save fails.
Result<model::EditionLedger> prepend_edition_record(const std::filesystem::path& project,
                                                    model::EditionRecord record);
Result<model::EditionLedger> forget_edition_export(const std::filesystem::path& project,
                                                   const std::string& export_id);
// Recording, forgetting and replacing first move a ledger that cannot be used aside (to
// "editions.corrupt.json"); one that cannot be moved refuses the change and stays as it was.
// Writes the front end's copy unchanged and answers the ledger as read back.
Result<model::EditionLedger> replace_editions_ledger(const std::filesystem::path& project,
                                                     const model::EditionLedger& ledger);

}  // namespace sorvel::persistence
