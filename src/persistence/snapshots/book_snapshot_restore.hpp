// Putting a book back to one of its snapshots: the snapshot is read and checked, the current
// book is kept first (as a "pre-restore" snapshot, or as a raw copy when it no longer reads as a
// book), and only then are the snapshot's own bytes written over the book file.
#pragma once

#include <filesystem>
#include <string_view>

#include "json/result.hpp"
#include "model/book/book.hpp"

namespace sorvel::persistence {

// Under the storage lock. Refused, with nothing written, when the current book cannot be kept
// first: a restore never replaces a book that exists only in the file it overwrites.
Result<model::Book> restore_book_snapshot(const std::filesystem::path& project, std::string_view file);

}  // namespace sorvel::persistence
