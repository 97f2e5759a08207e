// Creating, renaming and deleting project folders. Each operation holds the storage lock for
// its whole run and refuses a folder that is not a project or that waits for a recovery
// before anything on disk changes.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "model/book/book.hpp"
#include "src/persistence/projects/project_error.hpp"
#include "src/persistence/projects/unicode_text.hpp"

namespace sorvel::persistence {

struct CreatedProjectFolder {
  model::ProjectManifest manifest;
  std::filesystem::path folder;
};

// Lays out "<parent>/<folder name>.bookproj" with assets, exports and cache and writes manifest,
// book and styles. Nothing created is removed when a later step fails.
ProjectResult<CreatedProjectFolder> create_project_folder(const std::filesystem::path& parent,
                                                          const std::string& name, model::Book book,
                                                          bool from_import);

struct RenamedProject {
  model::ProjectManifest manifest;
  std::filesystem::path folder;
  std::optional<std::string> book_title;
  bool folder_renamed = false;
};

inline constexpr std::size_t kProjectNameLimit = 200;

// The folder a project moves to when its folder follows a new name (trimmed): beside the
// current one, named by `project_folder_name` with ".bookproj"; none when the project keeps its
// folder. Refuses a name whose folder is taken. Changes nothing.
ProjectResult<std::optional<std::filesystem::path>> rename_target_folder(const std::filesystem::path& folder,
                                                                         const std::string& name);

ProjectResult<RenamedProject> rename_project_folder(const std::filesystem::path& folder,
                                                    const std::string& new_name, bool apply_to_book_title,
                                                    bool rename_folder);

// Writes the name into the manifest (and the book's title on request); answers the title set.
ProjectResult<std::optional<std::string>> apply_project_name(const std::filesystem::path& folder,
                                                             model::ProjectManifest& manifest,
                                                             const std::string& name,
                                                             bool apply_to_book_title);

enum class DeleteOutcome { Trashed, Removed };
const char* delete_outcome_word(DeleteOutcome outcome);

// Moves the project folder to the freedesktop trash; never deletes permanently.
ProjectResult<DeleteOutcome> delete_project_folder(const std::filesystem::path& folder);

// The trash move alone: a failure is the trash service's message.
Result<void> move_to_trash(const std::filesystem::path& path);

}  // namespace sorvel::persistence
