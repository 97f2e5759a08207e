// Whether a World file is a canonical World or the working World of an experimental branch,
// judged from its folder, the book project around it and the branch record the file carries.
#pragma once

#include <filesystem>
#include <optional>

#include "json/result.hpp"
#include "model/book/book.hpp"
#include "model/world/world_document.hpp"
#include "src/persistence/world/store/world_file_store.hpp"

namespace sorvel::persistence {

// Nothing for a canonical World (a stand-alone World folder, or the World of an ordinary book),
// the branch state for a branch's working World, or the refusal. `world` is the World about to be
// saved (none when only the stored file is judged).
Result<std::optional<WorldBranchState>> resolve_world_branch_book(
    const std::filesystem::path& world_file, const model::World* world,
    const std::optional<model::ExperimentalBranch>& branch_record);

// The output gate once more, then the check above for the World being saved.
Result<std::optional<WorldBranchState>> resolve_world_branch_book_locked(
    const std::filesystem::path& world_file, const model::World& world,
    const std::optional<model::ExperimentalBranch>& record);

}  // namespace sorvel::persistence
