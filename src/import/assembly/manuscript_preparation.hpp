// Reading one manuscript source chosen by the author into a prepared book: the format check,
// the reader of each format, and the codes the front end shows for failures
// ("IMPORT_CANNOT_READ:novel.docx").
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "json/result.hpp"
#include "model/book/book.hpp"
#include "model/style/feature_records.hpp"
#include "src/import/import_types.hpp"

namespace sorvel::importers {

struct PreparedManuscript {
  model::Book book;
  std::uint32_t pictures_dropped = 0;
  // What a Scrivener project held that the book does not: documents whose content did not read,
  // and the top-level folders outside the Draft with how many documents they hold.
  std::vector<std::string> unreadable;
  std::vector<std::string> left_behind;
  std::uint32_t left_behind_documents = 0;
  // The comments of a DOCX or ODT source placed on its blocks, and how many found no place.
  std::vector<model::ImportedComment> comments;
  std::uint32_t comments_dropped = 0;
};

// The last component of the path as written: trailing "/" and "." components are passed over
// ("Novel.scriv/" names "Novel.scriv"); a root, or a path ending in "..", has none.
std::optional<std::string> last_path_component(const std::filesystem::path& path);

// What follows the last period of the last component, ASCII letters lower-cased; empty when
// it holds no period.
std::string extension_of(const std::filesystem::path& path);
// The path's extension, ASCII lower-cased, as re-import sources are judged by: none for a name
// whose only period leads it (".md" is a hidden file named "md", not a Markdown file), nor for
// an extension that is not valid text.
std::string path_extension(const std::filesystem::path& path);

// "CODE:file name", or the bare code when the path has no file name.
std::string coded_import_error(std::string_view code, const std::filesystem::path& path);

// Whether `format` ("docx", "md", "txt", …) fits the source's extension; else the
// "IMPORT_UNSUPPORTED" code with the file name.
Result<void> check_manuscript_format(const std::filesystem::path& source, const std::string& format);

// The code for a failure of the DOCX, ODT or EPUB reader (tracked changes keep their text).
std::string import_error_from_reader(const ImportError& error, const std::filesystem::path& source);

Result<PreparedManuscript> prepare_manuscript(const std::filesystem::path& source,
                                              const std::filesystem::path& staging, const std::string& format,
                                              ChapterSplit split, const ImportProgress& progress);

// The re-import format the source's extension names ("md" and "markdown" name markdown).
std::optional<model::ReimportFormat> reimport_format_from_extension(const std::filesystem::path& source);

}  // namespace sorvel::importers
