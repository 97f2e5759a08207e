// Reading the saved book of a project an import works on. Unlike opening the book for editing,
// nothing is recovered here: a folder with an interrupted operation is refused until the author
// reopens the book, and a folder inside an immutable branch base is refused outright.
#pragma once

#include <filesystem>

#include "json/result.hpp"
#include "model/book/book.hpp"

namespace sorvel::importers {

struct SavedProject {
  std::filesystem::path folder;  // canonical
  model::Book book;
};

Result<SavedProject> load_saved_project(const std::filesystem::path& project_path);

}  // namespace sorvel::importers
