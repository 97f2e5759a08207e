// A book folder the author dropped onto the import (a book project, or a folder holding a
// book.json and its pictures) read back as a prepared book, its pictures staged.
#pragma once

#include <filesystem>

#include "json/result.hpp"
#include "model/book/book.hpp"

namespace sorvel::importers {

// True when the path or a folder above it directly holds an entry named branch.json (links
// are not followed when looking).
bool is_in_branch_folder(const std::filesystem::path& path);

// Errors: "PORTABLE_BRANCH_SOURCE", "NOT_A_PORTABLE_BUNDLE", "PORTABLE_UNREADABLE:<file>",
// "PORTABLE_DAMAGED:<file>", or the sentence of the path, manifest or picture check that refused.
Result<model::Book> read_portable_bundle(const std::filesystem::path& source,
                                         const std::filesystem::path& staging);

}  // namespace sorvel::importers
