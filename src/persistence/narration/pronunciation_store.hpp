// `pronunciations.json` of a book project: how the narrator says the manuscript's terms. A file
// that cannot be parsed is an error and is left untouched (it is never moved aside or reset).
#pragma once

#include <filesystem>

#include "model/book/pronunciations.hpp"
#include "src/persistence/projects/project_error.hpp"

namespace sorvel::persistence {

inline constexpr const char* kPronunciationsFileName = "pronunciations.json";

// No file gives the empty list with version 1.
ProjectResult<model::PronunciationFile> load_pronunciations(const std::filesystem::path& project);

}  // namespace sorvel::persistence
