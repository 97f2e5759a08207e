// What a re-import reads and proves: the checks on the changed manuscript, the fingerprint of
// everything the review saw (project, book file, manifest, pictures, source bytes), reading the
// manuscript from exactly the bytes that were hashed, and the author's decisions applied to a
// copy of the saved book.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "json/record.hpp"
#include "json/result.hpp"
#include "model/book/book.hpp"
#include "model/feature/feature.hpp"
#include "model/feature/writing/editorial.hpp"
#include "src/import/assembly/manuscript_preparation.hpp"
#include "src/import/import_commit.hpp"

namespace sorvel::importers {

// "docx", "markdown", "rtf", "odt" or "txt".
const char* reimport_format_word(model::ReimportFormat format);

// "REIMPORT_PROJECT_MISSING", "REIMPORT_SOURCE_MISSING:…", "REIMPORT_WRONG_FORMAT:docx",
// "REIMPORT_UNREADABLE:…" or "REIMPORT_EMPTY:…", in that order.
Result<void> check_reimport_source(const std::filesystem::path& project, const std::filesystem::path& source,
                                   model::ReimportFormat format);

// The fingerprint and the source bytes it hashed.
struct ReimportBasis {
  model::ReimportReview review;
  std::string source_bytes;
};
Result<ReimportBasis> build_reimport_review(const ImportBaseline& baseline,
                                            const std::filesystem::path& source,
                                            model::ReimportFormat format);

// The manuscript read from `bytes`, copied into the staging folder under the source's name,
// with the comments of that copy placed on its blocks.
Result<PreparedManuscript> read_reimport_source(model::ReimportFormat format,
                                                const std::filesystem::path& source, const std::string& bytes,
                                                const std::filesystem::path& staging);

struct DecisionCounts {
  std::uint64_t applied = 0;
  std::uint64_t skipped = 0;
  std::uint64_t inserted = 0;
};
// The answer of `reimport_apply`: {"applied", "skipped", "inserted", "comments",
// "commentsDropped"}.
struct ReimportApplyResult {
  std::uint64_t applied = 0;
  std::uint64_t skipped = 0;
  std::uint64_t inserted = 0;
  std::uint64_t comments = 0;
  std::uint32_t comments_dropped = 0;
};
SORVEL_JSON_RECORD(ReimportApplyResult);
std::string write_reimport_apply_result(const ReimportApplyResult& result);

// The answer of `reimport_docx`: {"book", "matchedCount", "newCount"}, the book in its
// book.json form.
struct ReimportDocxResult {
  model::Book book;
  std::uint64_t matched_count = 0;
  std::uint64_t new_count = 0;
};
SORVEL_JSON_RECORD(ReimportDocxResult);
std::string write_reimport_docx_result(const ReimportDocxResult& result);

// Replaces paired chapters' titles and blocks, inserts selected new chapters after the chapter
// that precedes them in the manuscript, renumbers when anything was inserted. No decisions
// selects every incoming chapter. Saved chapters missing from the manuscript stay.
DecisionCounts apply_chapter_decisions(model::Book& book, const std::vector<model::Chapter>& incoming,
                                       const std::optional<std::vector<model::ReimportDecision>>& decisions);

// The incoming image records the changed book now uses, appended to its `assets`; an id that
// the book already holds with another record is refused.
Result<std::vector<model::ImageAsset>> merge_accepted_images(model::Book& book,
                                                             const std::vector<model::ImageAsset>& incoming);

}  // namespace sorvel::importers
