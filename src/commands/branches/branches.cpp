// Each command does its file work in its own task; the services hold the storage lock.
#include "src/commands/branches/branches.hpp"

#include "model/feature/world/world_operations.hpp"
#include "src/app/arguments.hpp"
#include "src/app/command_registry.hpp"
#include "src/commands/desktop/sync_arms.hpp"
#include "src/commands/projects/project_support.hpp"
#include "src/persistence/branches/acceptance/branch_acceptance.hpp"
#include "src/persistence/branches/acceptance/branch_comparison.hpp"
#include "src/persistence/branches/branch_owners.hpp"
#include "src/persistence/branches/lifecycle/branch_archive.hpp"
#include "src/persistence/branches/lifecycle/branch_creation.hpp"
#include "src/persistence/branches/lifecycle/branch_discard.hpp"
#include "src/persistence/branches/lifecycle/branch_listing.hpp"
#include "src/persistence/branches/lifecycle/branch_loading.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/projects/project_files.hpp"
#include "src/persistence/projects/project_store.hpp"
#include "src/persistence/recovery/pending_recoveries.hpp"
#include "src/persistence/recovery/recovery_gates.hpp"

namespace sorvel::commands {
namespace {

namespace p = sorvel::persistence;

template <class T>
app::Answer record_or_error(Result<T> result) {
  if (!result) return std::move(result).take_error();
  return app::record_answer(*result);
}

// The guard of every command that reviews or replaces saved branch data: the editing-session
// state stays locked, and no live session may run, until the work with the series registry
// path has answered.
template <class Work>
app::Answer editing_session_guard(app::Call& call, Work work) {
  auto& state = call.state<app::CollabState>("state");
  return with_session_guard<std::string>(state, [&]() -> Result<std::string> {
    auto registry = p::series_registry_path();
    if (!registry) return std::move(registry).take_error();
    return work(*registry);
  });
}

// The selection as the front end sends it: open to keys of its own, each chosen change closed.
model::BranchAcceptanceRequest acceptance_request_arg(app::Call& call) {
  return call.arg<model::BranchAcceptanceRequest>("request");
}

app::Answer branch_source(app::Call& call) {
  auto project_path = path_arg(call, "projectPath");
  return record_or_error(p::resolve_branch_owners_task(project_path));
}

app::Answer branch_create(app::Call& call) {
  auto project_path = path_arg(call, "projectPath");
  auto name = call.arg<std::string>("name");
  auto expected = call.arg<model::BranchSource>("expected");
  auto owners = p::resolve_branch_owners_task(project_path);
  if (!owners) return std::move(owners).take_error();
  if (!(*owners == expected)) {
    return make_error("The saved book or World owner changed; refresh the branch source");
  }
  auto storage = p::branch_storage_dir(owners->project_path, true);
  if (!storage) return std::move(storage).take_error();
  p::BranchRequest request{owners->project_path, owners->world_file,   *storage,         name,
                           owners->book_sha256,  owners->world_sha256, owners->series_id};
  return record_or_error(p::create_branch(request));
}

app::Answer branch_list(app::Call& call) {
  auto project_path = path_arg(call, "projectPath");
  auto registry = p::series_registry_path();
  if (!registry) return std::move(registry).take_error();
  return record_or_error(p::list_branches(project_path, *registry));
}

app::Answer branch_context(app::Call& call) {
  auto project_path = path_arg(call, "projectPath");
  return record_or_error(p::read_branch_state(project_path));
}

app::Answer branch_original(app::Call& call) {
  auto project_path = path_arg(call, "projectPath");
  auto snapshot = p::read_branch_state(project_path);
  if (!snapshot) return std::move(snapshot).take_error();
  auto loaded = p::load_project(snapshot->base_project_path);
  if (!loaded) return make_error(loaded.error_text());
  if (loaded->book.id != snapshot->identity.base_book_id || loaded->book.metadata.experimental_branch) {
    return make_error("The original path no longer contains this branch's source book");
  }
  return app::string_answer(snapshot->base_project_path);
}

app::Answer branch_compare(app::Call& call) {
  auto project_path = path_arg(call, "projectPath");
  // The compared books are freed on a thread of their own, after the answer.
  p::SpentParts spent;
  auto comparison = p::compare_branch_with_owners(project_path, &spent);
  release_in_background(std::move(spent));
  if (!comparison) return std::move(comparison).take_error();
  return p::write_branch_comparison(*comparison);
}

app::Answer branch_discard_review(app::Call& call) {
  auto project_path = path_arg(call, "projectPath");
  auto branch_id = call.arg<std::string>("branchId");
  return editing_session_guard(call, [&](const std::filesystem::path& registry) {
    return record_or_error(p::review_branch_discard(project_path, registry, branch_id));
  });
}

app::Answer branch_discard_set(app::Call& call) {
  auto project_path = path_arg(call, "projectPath");
  auto branch_id = call.arg<std::string>("branchId");
  auto token = call.arg<std::string>("token");
  auto discarded = call.arg<bool>("discarded");
  return editing_session_guard(call, [&](const std::filesystem::path& registry) {
    return record_or_error(p::set_branch_discarded(project_path, registry, branch_id, token, discarded));
  });
}

app::Answer branch_acceptance_review(app::Call& call) {
  auto project_path = path_arg(call, "projectPath");
  auto request = acceptance_request_arg(call);
  return editing_session_guard(call, [&](const std::filesystem::path& registry) {
    return record_or_error(p::review_branch_acceptance(project_path, registry, request));
  });
}

app::Answer branch_accept(app::Call& call) {
  auto project_path = path_arg(call, "projectPath");
  auto request = acceptance_request_arg(call);
  auto token = call.arg<std::string>("token");
  auto confirmed_series_id = call.optional_arg<std::string>("confirmedSeriesId");
  return editing_session_guard(call, [&](const std::filesystem::path& registry) {
    return record_or_error(
        p::run_branch_acceptance(project_path, registry, request, token, confirmed_series_id));
  });
}

// The review takes no editing-session guard: it only reads.
app::Answer branch_archive_review(app::Call& call) {
  auto project_path = path_arg(call, "projectPath");
  auto archive_path = path_arg(call, "archivePath");
  auto registry = p::series_registry_path();
  if (!registry) return std::move(registry).take_error();
  return record_or_error(p::review_branch_archive(project_path, *registry, archive_path));
}

app::Answer branch_archive_restore(app::Call& call) {
  auto project_path = path_arg(call, "projectPath");
  // The review comes back from the front end: a key given twice is refused, not guessed.
  auto expected = call.arg_refusing_repeated_keys<model::ArchiveReview>("expected");
  return editing_session_guard(call, [&](const std::filesystem::path& registry) {
    return record_or_error(p::restore_branch_archive_locked(project_path, registry, expected));
  });
}

// The branch state every book command checks before it works on a working copy.
Result<void> branch_state_check(const std::filesystem::path& folder) {
  auto binding = p::find_branch_of_project(folder);
  if (!binding) return make_error(binding.error_text());
  if (!binding->has_value()) return p::check_branch_discarded(folder);
  auto state = p::read_branch_state(folder);
  if (!state) return std::move(state).take_error();
  return {};
}

}  // namespace

void register_branches_commands(app::AppContext& app) {
  p::set_branch_state_check(branch_state_check);
  p::install_branch_recovery();
  app::register_command(app, "branch_source", branch_source);
  app::register_command(app, "branch_create", branch_create);
  app::register_command(app, "branch_list", branch_list);
  app::register_command(app, "branch_context", branch_context);
  app::register_command(app, "branch_original", branch_original);
  app::register_command(app, "branch_compare", branch_compare);
  app::register_command(app, "branch_acceptance_review", branch_acceptance_review);
  app::register_command(app, "branch_accept", branch_accept);
  app::register_command(app, "branch_discard_review", branch_discard_review);
  app::register_command(app, "branch_discard_set", branch_discard_set);
  app::register_command(app, "branch_archive_review", branch_archive_review);
  app::register_command(app, "branch_archive_restore", branch_archive_restore);
}

}  // namespace sorvel::commands
