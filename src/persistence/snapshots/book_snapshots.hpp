// Snapshots of the saved book in the project's `snapshots` folder, taken before a command
// rewrites the book, so the author can return to it.
#pragma once

#include <filesystem>
#include <string_view>

#include "json/result.hpp"
#include "model/apparatus/apparatus.hpp"
#include "model/book/book.hpp"

namespace sorvel::persistence {

// Under the storage lock: the saved book.json, which must read as a book, kept as a snapshot
// with the reason and the current time.
Result<model::SnapshotMeta> snapshot_saved_book(const std::filesystem::path& project,
                                                std::string_view reason);

// Under the storage lock: a book that is not the saved one (a dormant draft about to be deleted),
// checked against the project (music versions, the branch it claims) and kept as a snapshot.
Result<model::SnapshotMeta> snapshot_given_book(const std::filesystem::path& project, const model::Book& book,
                                                std::string_view reason);

}  // namespace sorvel::persistence
