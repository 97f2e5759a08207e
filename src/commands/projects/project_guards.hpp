// Guards command handlers run before they touch a book project folder given by the front end.
#pragma once

#include <filesystem>
#include <string>

#include "json/result.hpp"
#include "src/persistence/projects/project_paths.hpp"

namespace sorvel::commands {

// The path as given, when an entry exists there (links followed): "Project folder not found:
// PATH" otherwise. A plain file passes; the step that reads its book then refuses it.
Result<std::filesystem::path> require_project_folder(const std::string& path);

// The same check with the sentence the authorship ledger and the screen-reader preview answer:
// "The project folder is missing."
using persistence::require_existing_project_dir;

// Project-relative names are resolved by persistence::resolve_project_child_path.

}  // namespace sorvel::commands
