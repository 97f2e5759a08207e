// An OpenDocument text manuscript (ODT) read into the paragraph stream the DOCX reader also
// produces, and assembled into a new book the same way. Tracked changes, annotations and
// generated indexes are passed over.
#pragma once

#include <filesystem>

#include "model/book/book.hpp"
#include "src/import/formats/package_helpers.hpp"
#include "src/import/import_types.hpp"

namespace sorvel::importers {

ImportResult<model::Book> import_odt(const std::filesystem::path& source, const std::filesystem::path& staging,
                                     ChapterSplit split, const ImportProgress& progress);

}  // namespace sorvel::importers
