// A member book's manifest and book file, read as a promotion reads them to learn which book a
// World came from.
#pragma once

#include <filesystem>

#include "json/result.hpp"
#include "model/book/book.hpp"

namespace sorvel::persistence {

struct ProjectDocuments {
  model::ProjectManifest manifest;
  model::Book book;
};

// `manifest.json` of the folder and the book file it names (resolved inside the folder), each
// parsed as JSON and read as its record; the parser's or the reader's message on failure.
Result<ProjectDocuments> load_project_documents(const std::filesystem::path& folder);

}  // namespace sorvel::persistence
