// Guards command handlers run before they touch a book project folder given by the front end.
#pragma once

#include <filesystem>
#include <string>

#include "json/result.hpp"

namespace sorvel::commands {

// The path as given, when it names a folder (links followed): "Project folder not found: PATH"
// otherwise, also for a plain file, which no project can be.
Result<std::filesystem::path> require_project_folder(const std::string& path);

// The same check with the authorship ledger's sentence: "The project folder is missing."
Result<std::filesystem::path> require_existing_project_dir(const std::string& path);

enum class ProjectChildKind { File, Folder };

// A project-relative name (from a side file, an archive entry or a request) as a full path inside
// the canonical project folder. Refused: empty names, "\\", empty, "." or ".." segments,
// absolute names, any segment that is a link ("Invalid manifest: Project path 'NAME' must stay
// inside its folder without aliases: WHY"), and an existing entry of the other kind or a link
// ("Invalid manifest: Project path 'NAME' has the wrong file type"). A missing target is fine.
Result<std::filesystem::path> resolve_project_child_path(const std::filesystem::path& project,
                                                         const std::string& name, ProjectChildKind kind);

}  // namespace sorvel::commands
