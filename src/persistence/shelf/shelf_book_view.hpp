// The shelf's light view of one book project: its metadata, assets and the few design settings
// the shelf shows, read without the storage lock. The library index checks projects with it too.
#pragma once

#include <filesystem>

#include "json/result.hpp"
#include "model/book/book.hpp"

namespace sorvel::persistence {

// "Project not found: " with the path when the folder's metadata cannot be read; otherwise the
// manifest's checks, then the book file it names read as the light view. Every failure is the
// rendered project storage error.
Result<model::ShelfBookMeta> read_shelf_book_meta(const std::filesystem::path& project);

}  // namespace sorvel::persistence
