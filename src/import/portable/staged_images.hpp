// The pictures of a dropped book folder brought into an import's staging folder: every record
// checked (ids, file names that cannot climb out or collide), every file present, and nothing
// written until all of them are.
#pragma once

#include <filesystem>

#include "json/result.hpp"
#include "model/book/book.hpp"

namespace sorvel::importers {

// Copies the files of `book.assets` from `source_folder` into `<destination>/assets`. A file
// already there with the same bytes is left alone; one with other bytes is refused.
Result<void> stage_book_images(const std::filesystem::path& source_folder, const model::Book& book,
                               const std::filesystem::path& destination);

}  // namespace sorvel::importers
