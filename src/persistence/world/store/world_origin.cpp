/*
 * Decides whether a World file belongs to an experimental branch by comparing three witnesses: the
 * record given by the caller, the identity in the book's metadata, and the branch state of the
 * folder. An empty answer means an ordinary World, a filled one carries the branch state with its
 * book, and any disagreement is an error.
 */
#include "src/persistence/world/store/world_origin.hpp"

#include "src/persistence/branches/branch_base.hpp"
#include "src/persistence/branches/lifecycle/branch_loading.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/projects/project_store.hpp"
#include "src/persistence/recovery/recovery_gates.hpp"

namespace sorvel::persistence {
namespace fs = std::filesystem;

namespace {

constexpr const char* kExportedBranchWorld =
    "This is an exported branch World. Import it into its matching branch or restore the complete branch "
    "archive "
    "before opening it as an authoring World.";
constexpr const char* kOriginMismatch =
    "The World origin does not match this book. Restore it into its matching branch.";
constexpr const char* kBranchMismatch = "The World does not match its experimental branch.";

// A failed lookup counts the same as a missing path.
bool metadata_readable(const fs::path& path) {
  auto info = link_metadata(path);
  return info && info->has_value();
}

}  // namespace

Result<std::optional<WorldBranchState>> resolve_world_branch_book(
    const fs::path& world_file, const model::World* world,
    const std::optional<model::ExperimentalBranch>& record) {
  using Answer = std::optional<WorldBranchState>;
  auto guard = storage_lock();
  if (auto base = ensure_outside_branch_base(world_file); !base) return std::move(base).take_error();
  auto folder = parent_of(world_file);
  if (!folder || folder->empty()) return make_error("The World folder is missing.");
  const auto above = parent_of(*folder);
  const bool beside_branch = above && metadata_readable(*above / "branch.json");
  // With neither a book manifest here nor a "branch.json" one folder up, the World stands alone; a
  // branch record in it then has no branch to match and is refused.
  if (!metadata_readable(*folder / "manifest.json") && !beside_branch) {
    if (record) return make_error(kExportedBranchWorld);
    return Answer{};
  }
  auto project = load_project(*folder);
  if (!project) return make_error(project.error_text());
  const auto& own = project->book.metadata.experimental_branch;
  // A missing record is not refused here: a branch's World may come without one and is judged by
  // the checks below.
  if (record && (!own || !(*own == *record))) return make_error(kOriginMismatch);
  if (!record && !own && !beside_branch) return Answer{};

  auto snapshot = world ? read_branch_state_for_world(*folder, *world) : read_branch_state(*folder);
  if (!snapshot) return std::move(snapshot).take_error();
  // A "branch.json" above a book that has no identity of its own ends here as a mismatch, not as
  // an ordinary World.
  if (!own || !(snapshot->identity == *own) || last_component(world_file) != kWorldFileName)
    return make_error(kBranchMismatch);
  return Answer(WorldBranchState{std::move(*snapshot), std::move(project->book)});
}

Result<std::optional<WorldBranchState>> resolve_world_branch_book_locked(
    const fs::path& world_file, const model::World& world,
    const std::optional<model::ExperimentalBranch>& record) {
  // Held over both steps, so the gate's answer still stands when the check runs. The check takes
  // the lock again, which relies on one thread being able to hold it twice.
  auto guard = storage_lock();
  if (auto gate = ensure_output_outside_pending_recovery(world_file); !gate)
    return std::move(gate).take_error();
  return resolve_world_branch_book(world_file, &world, record);
}

}  // namespace sorvel::persistence
