// The drafts of a book: the list `drafts.json`, the dormant drafts' texts in the folder
// `drafts`, and the switch record `.drafts-transaction.json`. The open draft's text is the
// book file itself. Nothing is kept in memory: every operation reads what it needs from disk.
// Callers hold the storage lock.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json/result.hpp"
#include "model/feature/writing/writing_workflow.hpp"
#include "model/style/feature_records.hpp"
#include "src/persistence/projects/project_error.hpp"

namespace sorvel::persistence {

inline constexpr const char* kDraftsListFile = "drafts.json";
inline constexpr const char* kDraftsFolder = "drafts";
inline constexpr const char* kDraftTransactionFile = ".drafts-transaction.json";
inline constexpr const char* kStageBegin = "begin";
inline constexpr const char* kStageBookSwapped = "book-swapped";

// 1 to 64 bytes of ASCII letters, digits, '-' and '_': "drafts/<id>.json" stays a plain name.
bool valid_draft_id(std::string_view id);

// `drafts.json` and the switch record read whole under the storage lock: the record, or the Io
// or Json error. The file is never changed or moved aside.
ProjectResult<model::DraftsState> read_drafts_file(const std::filesystem::path& path);
ProjectResult<model::DraftTransaction> read_drafts_transaction_file(const std::filesystem::path& path);

// Keeps, in their order, the drafts whose id is valid.
void drop_invalid_drafts(std::vector<model::DraftMeta>& drafts);

// Whether some draft has exactly that id.
bool draft_is_listed(const std::vector<model::DraftMeta>& drafts, std::string_view id);

// "drafts.json" and the switch record as files, "drafts" as a folder, all inside the project
// without links.
Result<void> check_draft_paths(const std::filesystem::path& project);

// The path of "drafts/<id>.json"; a bad id is refused before the disk is touched.
Result<std::filesystem::path> resolve_draft_file(const std::filesystem::path& project, std::string_view id);

// The book file the manifest names, resolved inside the project. A project folder without a
// manifest keeps its book in "book.json"; a branch working copy without one is refused ("The
// branch manifest is missing"). Callers that answer an author format the error.
ProjectResult<std::filesystem::path> locate_book_file(const std::filesystem::path& project);

// A usable list (version 1, the open draft listed after bad ids are dropped, blanks filled),
// or none; never says why and writes nothing.
std::optional<model::DraftsState> load_drafts_index(const std::filesystem::path& project);

// The one-draft list of a book that has none.
model::DraftsState default_drafts_state(const std::filesystem::path& project);

// The usable list, or the synthesized one written to disk first.
Result<model::DraftsState> load_or_create_drafts_index(const std::filesystem::path& project);

Result<void> save_drafts_index(const std::filesystem::path& project, const model::DraftsState& state);

// Puts a text away as the dormant draft `id`, byte for byte.
Result<void> write_draft_text(const std::filesystem::path& project, std::string_view id,
                              std::string_view text);

// The first entry with `id` now lies in the drafts folder, counted and dated.
void mark_draft_saved(std::vector<model::DraftMeta>& drafts, std::string_view id, std::uint64_t word_count,
                      const std::string& timestamp);

std::string book_file_name(const std::filesystem::path& project);

// The manifest's creation and update times, or now for both.
std::pair<std::string, std::string> project_times(const std::filesystem::path& project);

// The open draft's text.
Result<std::string> read_saved_book_text(const std::filesystem::path& project);

Result<void> write_draft_transaction(const std::filesystem::path& project, const std::string& stage,
                                     const std::string& active_id, const std::string& target_id);

// The first entry with `id`, or null.
model::DraftMeta* find_draft(model::DraftsState& state, std::string_view id);

// A removal that the crash tests can stop at; errors are ignored by every caller.
void remove_draft_file(const std::filesystem::path& path);

}  // namespace sorvel::persistence
