// Where an export may write. A book's project folder holds the book's own files (the manifest,
// the book, its styles, its side files, assets and fonts), and more of them appear as the author
// uses features, so inside a project folder an export writes only into the book's exports
// folder. Every exporter asks this of each file or folder it is about to make.
#pragma once

#include <filesystem>

#include "json/result.hpp"

namespace sorvel::persistence {

// Refuses a target (file or folder, existing or not, relative or with "..") that the system
// would reach inside a book's project folder but outside that book's exports folder. The path
// is followed through links as the system follows them, with and without its last link, so a
// link cannot lead a write onto the book's files.
Result<void> ensure_output_outside_book_files(const std::filesystem::path& target);

// The checks of an export's output, in their order: the pending-recovery gate, then the book's
// own files.
Result<void> check_export_output(const std::filesystem::path& target);

}  // namespace sorvel::persistence
