// Advance review copies: one stamped EPUB per reader in a dated batch folder, and the project's
// review-copy log ("arc-log.json") that records every copy with its SHA-256.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "json/record.hpp"
#include "model/book/book.hpp"
#include "model/feature/exchange.hpp"
#include "model/feature/feature.hpp"
#include "src/domain/routines/slug.hpp"

namespace sorvel::exporting {

using model::ArcLogEntry;
using model::ArcRecipient;

// One copy of a batch: name and address as given, and the copy's path or why it failed.
struct ArcCopyResult {
  std::string name;
  std::string email;
  bool ok = false;
  std::string path_or_error;
};
SORVEL_JSON_RECORD(ArcCopyResult);

// The reader's stamp: FNV-1a (64 bits) as 16 lower-case hex digits over the trimmed name
// followed directly by the trimmed address, so the same reader gets the same stamp in every
// batch and every book.
std::string review_copy_tag(std::string_view name, std::string_view email);

// The one slug of file names and anchors.
using domain::slugify;

// One copy per recipient; a failing recipient does not stop the batch. One error text for the
// whole batch when the project is inside a pending recovery or the batch folder cannot be made.
Result<std::vector<ArcCopyResult>> export_review_copies(const model::Book& book,
                                                        const std::filesystem::path& project,
                                                        const std::vector<ArcRecipient>& recipients,
                                                        const std::optional<std::string>& press_label);

// The log, newest first; empty when there is none.
Result<std::vector<ArcLogEntry>> read_arc_log(const std::filesystem::path& project);

// The batch's answer, one record per recipient, as a compact JSON array.
std::string write_arc_results_json(const std::vector<ArcCopyResult>& results);

// The log's entries as a compact JSON array.
std::string write_arc_log_json(const std::vector<ArcLogEntry>& entries);

}  // namespace sorvel::exporting
