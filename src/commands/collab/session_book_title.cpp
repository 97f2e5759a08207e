#include "src/commands/collab/session_book_title.hpp"

#include "src/export/common/branch_identity.hpp"
#include "src/persistence/branches/lifecycle/branch_loading.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/projects/project_error.hpp"
#include "src/persistence/projects/project_files.hpp"
#include "src/persistence/projects/project_store.hpp"
#include "src/persistence/recovery/recovery_gates.hpp"

namespace sorvel::commands {

namespace {

constexpr const char* kNotTheBranchBook =
    "The session book does not match the branch snapshot. Reopen the branch before starting a session.";

// A branch copy's book must be the book its branch recorded: the book's id and its branch record,
// each compared byte for byte with the branch's own.
Result<void> check_branch_book(const std::filesystem::path& project, const model::Book& book) {
  const auto& claimed = book.metadata.experimental_branch;
  auto marked = persistence::is_branch_working_folder(project);
  // A branch marker that cannot be read still marks a branch copy: the branch's reader says why.
  if (!claimed && marked.ok() && !marked.value()) return {};
  auto branch = persistence::read_branch_state(project);
  if (!branch) return std::move(branch).take_error();
  const auto& recorded = branch->identity;
  if (!claimed || book.id != branch->branch_book_id || claimed->id != recorded.id ||
      claimed->name != recorded.name || claimed->base_book_id != recorded.base_book_id ||
      claimed->base_world_id != recorded.base_world_id)
    return make_error(kNotTheBranchBook);
  return {};
}

}  // namespace

Result<std::string> session_book_title(const std::filesystem::path& project) {
  auto guard = persistence::storage_lock();
  auto loaded = persistence::load_project(project);
  if (!loaded.ok()) return make_error(persistence::format_project_error(loaded.error()));
  if (auto gate = persistence::check_suggestion_recovery(project); !gate) return std::move(gate).take_error();
  if (auto gate = persistence::ensure_no_pending_recovery(project); !gate)
    return std::move(gate).take_error();
  const auto& book = loaded.value().book;
  if (auto branch = check_branch_book(project, book); !branch) return std::move(branch).take_error();
  // Guests see which copy of the book this is: a branch's or a companion's label follows the title.
  const auto label = exporting::branch_identity_label(book);
  return label ? book.metadata.title + " \xE2\x80\x94 " + *label : book.metadata.title;
}

}  // namespace sorvel::commands
