// Snapshots of the saved book in the project's `snapshots` folder, taken before a command
// rewrites the book, so the author can return to it.
#pragma once

#include <filesystem>
#include <string_view>

#include "json/result.hpp"
#include "model/apparatus/apparatus.hpp"

namespace sorvel::persistence {

// Under the storage lock: the saved book.json, which must read as a book, kept as a snapshot
// with the reason and the current time.
Result<model::SnapshotMeta> snapshot_saved_book(const std::filesystem::path& project,
                                                std::string_view reason);

}  // namespace sorvel::persistence
