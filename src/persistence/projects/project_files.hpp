// Resolving a project folder from its manifest, and recognising the working copy of an
// experimental branch.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "json/record.hpp"
#include "model/book/book.hpp"
#include "src/persistence/projects/project_error.hpp"

namespace sorvel::persistence {

// The part of a branch folder's branch.json that binds its working copy; other keys of the file
// are skipped, but its identity is read whole and strictly, as everywhere else.
struct BranchBinding {
  std::uint32_t version = 0;
  std::string book_file;
  std::string branch_book_id;
  model::ExperimentalBranch identity;  // `id` is also the branch folder's name
};
SORVEL_JSON_RECORD(BranchBinding);
// The binding view of a branch.json text; only white space may follow the value.
Result<BranchBinding> read_branch_binding_text(std::string_view text);

// Validates the manifest and the files it names; returns the manifest. Callers hold the storage lock.
ProjectResult<model::ProjectManifest> resolve_project_files(const std::filesystem::path& folder);

// Requires the folder to exist, then resolves it under the storage lock.
ProjectResult<model::ProjectManifest> resolve_project_files_locked(const std::filesystem::path& folder);

// A stored file read whole under the storage lock and parsed as a JSON value of any shape: a
// read failure is an Io error, text that is not JSON a Json error.
ProjectResult<json::Value> read_cloud_archive_record(const std::filesystem::path& file);

// The manifest as a JSON value with the keys of its file: two manifests are compared so.
json::Value project_manifest_to_value(const model::ProjectManifest& manifest);

// None when the folder is no branch working copy; the binding when it is one.
ProjectResult<std::optional<BranchBinding>> find_branch_of_project(const std::filesystem::path& folder);

// Whether the folder is the working copy of a branch: `find_branch_of_project` under the
// storage lock, its error unchanged.
ProjectResult<bool> is_branch_working_folder(const std::filesystem::path& folder);

}  // namespace sorvel::persistence
