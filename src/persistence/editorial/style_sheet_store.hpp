// The editorial style sheet of a book, `style-sheet.json`: how terms are to be written. A term is
// the same term whatever its surrounding white space and letter case; in a merge an entry the
// author decided is never replaced by one an assistant proposed.
#pragma once

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "model/feature/writing/editorial.hpp"
#include "src/persistence/projects/project_error.hpp"

namespace sorvel::persistence {

inline constexpr const char* kStyleSheetFile = "style-sheet.json";

// Trimmed of Unicode white space, then fully lower-cased.
std::string style_sheet_key(const std::string& term);

// The one mutex of a project folder (canonical path, or the path as given), for the process's life.
std::mutex& style_sheet_project_lock(const std::filesystem::path& project);

// A missing file is an empty sheet of version 1; a version other than 1 is refused unchanged.
ProjectResult<model::StyleSheetFile> load_style_sheet(const std::filesystem::path& project);

// The sheet pretty-printed and written atomically; a failed write is the I/O error.
ProjectStatus write_style_sheet_file(const std::filesystem::path& path, const model::StyleSheetFile& file);

ProjectResult<std::vector<model::StyleSheetEntry>> get_style_sheet(const std::filesystem::path& project);
ProjectResult<std::vector<model::StyleSheetEntry>> set_style_sheet_entry(const std::filesystem::path& project,
                                                                         const model::StyleSheetEntry& entry);
ProjectResult<std::vector<model::StyleSheetEntry>> merge_style_sheet(
    const std::filesystem::path& project, const std::vector<model::StyleSheetEntry>& additions);
ProjectResult<std::vector<model::StyleSheetEntry>> remove_style_sheet_term(
    const std::filesystem::path& project, const std::string& term);

}  // namespace sorvel::persistence
