// The entry change store: turns a merge or deletion plan into the new World file and every owning
// manuscript that names the entry, shows it as a review, and writes a reviewed change in one
// journalled transaction with exact backups and a receipt, from which the history lists it and
// undo restores it. The source revision, the request and the review's time reproduce the same
// review as long as the files are unchanged, so nothing is kept between a review and its apply:
// the apply plans the change again and compares the revisions.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "json/result.hpp"
#include "json/value.hpp"
#include "model/feature/world/world_operations.hpp"
#include "model/world/world_document.hpp"

namespace sorvel::persistence {

inline constexpr std::string_view kEntryMergeHistory = ".world-entry-merges";
inline constexpr std::string_view kEntryDeleteHistory = ".world-entry-deletions";

// The positional forms of a stored receipt and of one of its files, from the parsed array, which
// they consume; the answer is the record or the first element's failure.
Result<model::Receipt> read_entry_change_receipt_array(json::Value&& array);
Result<model::SavedFile> read_saved_file_array(json::Value&& array);

// {"revision", "preparedAt"}
Result<std::string> read_entry_change(const std::filesystem::path& world_file,
                                      const std::filesystem::path& registry, const model::World& expected);

// The review: {"sourceRevision","revision","preparedAt","world","manuscripts"}.
Result<std::string> prepare_entry_merge(const std::filesystem::path& world_file,
                                        const std::filesystem::path& registry,
                                        const std::string& source_revision,
                                        const model::EntryMergeRequest& request,
                                        const std::string& prepared_at);
Result<std::string> prepare_entry_delete(const std::filesystem::path& world_file,
                                         const std::filesystem::path& registry,
                                         const std::string& source_revision,
                                         const model::EntryDeleteRequest& request,
                                         const std::string& prepared_at);

// {"receiptId","world","book"}
Result<std::string> apply_entry_merge(const std::filesystem::path& world_file,
                                      const std::filesystem::path& registry,
                                      const std::string& source_revision,
                                      const model::EntryMergeRequest& request, const std::string& prepared_at,
                                      const std::string& revision,
                                      const std::optional<std::filesystem::path>& project);
Result<std::string> apply_entry_delete(const std::filesystem::path& world_file,
                                       const std::filesystem::path& registry,
                                       const std::string& source_revision,
                                       const model::EntryDeleteRequest& request,
                                       const std::string& prepared_at, const std::string& revision,
                                       const std::optional<std::filesystem::path>& project);

// Newest first: by the text of `preparedAt` byte by byte, then the id, both descending.
Result<std::string> entry_change_history(std::string_view history, const std::filesystem::path& world_file,
                                         const std::filesystem::path& registry);
Result<std::string> undo_entry_change(std::string_view history, const std::filesystem::path& world_file,
                                      const std::filesystem::path& registry, const std::string& receipt_id,
                                      const std::optional<std::filesystem::path>& project);

// The instant of an RFC 3339 date and time as (seconds since the epoch, nanoseconds); none when
// the text is not one.
std::optional<std::pair<std::int64_t, std::uint32_t>> rfc3339_instant(std::string_view text);

}  // namespace sorvel::persistence
