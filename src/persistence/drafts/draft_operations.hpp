// What the draft commands do: create, rename, delete and open (switch to) a draft, read a
// dormant draft, and finish or undo an interrupted switch. Each takes the storage lock for its
// whole work. A switch moves two texts and rewrites the list, so it goes through the switch
// record: "begin" before any text moves, "book-swapped" once the book file holds the target;
// recovery (run first by every changing operation and by opening a book) finishes or drops it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "json/result.hpp"
#include "model/book/book.hpp"
#include "model/style/feature_records.hpp"

namespace sorvel::persistence {

// The list as stored, or the synthesized one; writes nothing, runs no recovery.
model::DraftsState read_drafts_state(const std::filesystem::path& project);

Result<model::DraftsState> create_draft(const std::filesystem::path& project,
                                        const std::optional<std::string>& name);
Result<model::DraftsState> rename_draft(const std::filesystem::path& project, const std::string& id,
                                        const std::string& name);
Result<model::DraftsState> delete_draft(const std::filesystem::path& project, const std::string& id);

// The opened draft's book.
Result<model::Book> switch_draft(const std::filesystem::path& project, const std::string& target);

// Finishes or drops an interrupted switch; nothing to do without a record.
Result<void> recover_draft_transaction(const std::filesystem::path& project);

// A dormant draft's text, exactly as stored.
Result<std::string> read_saved_draft(const std::filesystem::path& project, const std::string& id);

}  // namespace sorvel::persistence
