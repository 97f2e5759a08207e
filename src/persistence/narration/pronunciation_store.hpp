// `pronunciations.json` of a book project: how the narrator says the manuscript's terms. A file
// that cannot be parsed is an error and is left untouched (it is never moved aside or reset).
#pragma once

#include <filesystem>
#include <string>

#include "model/book/pronunciations.hpp"
#include "src/persistence/projects/project_error.hpp"

namespace sorvel::persistence {

inline constexpr const char* kPronunciationsFileName = "pronunciations.json";

// No file gives the empty list with version 1.
ProjectResult<model::PronunciationFile> load_pronunciations(const std::filesystem::path& project);
// The file's text: pretty JSON, `version` then `entries`, both always written.
std::string serialize_pronunciation_file(const model::PronunciationFile& file);
ProjectStatus save_pronunciations(const std::filesystem::path& project, const model::PronunciationFile& file);

// Replaces every entry of the same term (trimmed, lower-cased) by the new one and sorts the list;
// a blank term or phonetic spelling is refused before anything is read.
ProjectResult<std::vector<model::PronunciationEntry>> set_pronunciation_entry(
    const std::filesystem::path& project, model::PronunciationEntry entry);
// Removes every entry of the term and saves the list, also when nothing was removed.
ProjectResult<std::vector<model::PronunciationEntry>> remove_pronunciation_entry(
    const std::filesystem::path& project, std::string_view term);

// The term trimmed of Unicode white space and lower-cased (full mapping): entries of one key are
// one term.
std::string pronunciation_term_key(std::string_view term);

}  // namespace sorvel::persistence
