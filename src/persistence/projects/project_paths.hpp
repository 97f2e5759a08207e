// The project folder: its fixed names, how a name inside it is resolved safely, how its files are
// found from the manifest, how a branch working copy is recognised, and its assets.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "src/persistence/projects/project_error.hpp"

namespace sorvel::model {
struct ProjectManifest;
}

namespace sorvel::persistence {

inline constexpr const char* kProjectExtension = ".bookproj";
inline constexpr const char* kManifestFile = "manifest.json";

enum class ChildKind { File, Folder };

// The path as given, when an entry exists there (links followed): "The project folder is
// missing." otherwise. A plain file passes; the step that reads its book then refuses it.
Result<std::filesystem::path> require_existing_project_dir(const std::string& path);

// Joins `relative` under the canonical project folder. Refuses a name that leaves the folder or
// passes through a link, and an existing entry of the wrong kind or that is a link; a missing
// entry is accepted and its path returned.
ProjectResult<std::filesystem::path> resolve_project_child_path(const std::filesystem::path& folder,
                                                                const std::string& relative, ChildKind kind);

// Copies a file into the project's "assets" folder as "<8 hex digits>_<name>" and returns that name.
ProjectResult<std::string> import_project_asset(const std::filesystem::path& folder,
                                                const std::filesystem::path& source);

// Deletes "assets/<file_name>" of the project.
ProjectStatus delete_project_asset(const std::filesystem::path& folder, const std::string& file_name);

// A font file's name as the book's "fonts" folder keeps it: one plain name (no folder, not "."
// or "..") ending in ".ttf" or ".otf" in any letter case; the refusal in words otherwise.
Result<void> check_project_font_name(const std::string& file_name);

// Writes `bytes` as "fonts/<file_name>" of the project, the folder made when missing; a font of
// that name already there is never replaced: "A font file named “NAME” is already in the book."
Result<void> write_project_font(const std::filesystem::path& folder, const std::string& file_name,
                                std::string_view bytes);

// Deletes "fonts/<file_name>" of the project: "Font not found: NAME" when there is none.
Result<void> delete_project_font(const std::filesystem::path& folder, const std::string& file_name);

}  // namespace sorvel::persistence
