#include "src/commands/collab/session_book_title.hpp"

#include "src/export/common/branch_identity.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/projects/project_error.hpp"
#include "src/persistence/projects/project_store.hpp"
#include "src/persistence/recovery/recovery_gates.hpp"

namespace sorvel::commands {

namespace {

constexpr const char* kNotTheBranchBook =
    "The session book does not match the branch snapshot. Reopen the branch before starting a session.";

// The load also runs the gates and the branch check, but reports them as a damaged manifest; the
// author is told what actually stands in the way.
std::string load_refusal(const std::filesystem::path& project, const persistence::ProjectError& error) {
  if (auto gate = persistence::check_suggestion_recovery(project); !gate) return gate.error();
  if (auto gate = persistence::ensure_no_pending_recovery(project); !gate) return gate.error();
  if (error.kind == persistence::ProjectErrorKind::InvalidManifest &&
      error.message == persistence::kBookBranchMismatch)
    return kNotTheBranchBook;
  return persistence::format_project_error(error);
}

}  // namespace

Result<std::string> session_book_title(const std::filesystem::path& project) {
  auto guard = persistence::storage_lock();
  auto loaded = persistence::load_project(project);
  if (!loaded.ok()) return make_error(load_refusal(project, loaded.error()));
  if (auto gate = persistence::check_suggestion_recovery(project); !gate) return std::move(gate).take_error();
  // Guests see which copy of the book this is: a branch's or a companion's label follows the title.
  const auto& book = loaded.value().book;
  const auto label = exporting::branch_identity_label(book);
  return label ? book.metadata.title + " \xE2\x80\x94 " + *label : book.metadata.title;
}

}  // namespace sorvel::commands
