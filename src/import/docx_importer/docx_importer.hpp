// A Word manuscript (DOCX) read into a new book. Refuses documents that still hold tracked
// changes; every picture the document's relationships name is written into
// `<staging>/assets` and listed in the book's assets.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "model/book/book.hpp"
#include "src/import/formats/package_helpers.hpp"
#include "src/import/import_types.hpp"

namespace sorvel::importers {

ImportResult<model::Book> import_docx(const std::filesystem::path& source, const std::filesystem::path& staging,
                                      ChapterSplit split, const ImportProgress& progress);

// Relationship id -> target, from a relationships part (a later equal id wins).
std::map<std::string, std::string> read_relationships(std::string_view xml);

}  // namespace sorvel::importers
