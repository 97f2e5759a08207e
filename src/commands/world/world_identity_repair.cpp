/*
 * Takes a World's identity repair through reading, reviewing a draft and applying it. In all three
 * calls the caller sends the World it expects to find, and the later steps add the source revision
 * and the draft. Arguments are read first, then the store works while the session record is
 * locked. Reading and reviewing answer with JSON text made by the store, while applying answers
 * with the whole repaired World.
 */
#include "src/commands/world/world_identity_repair.hpp"

#include "src/app/arguments.hpp"
#include "src/commands/world/world_argument.hpp"
#include "src/app/command_registry.hpp"
#include "src/commands/projects/project_support.hpp"
#include "src/commands/world/world_frame.hpp"
#include "src/persistence/world/identities/identity_repair.hpp"
#include "src/persistence/world/store/world_import_transaction.hpp"

namespace sorvel::commands {
namespace {

namespace p = sorvel::persistence;
namespace fs = std::filesystem;

// The JSON is built inside the guard as well, so the guarded operation has a single result type,
// and a store error travels the same way as a refused session.
app::Answer world_read_identity_repair(app::Call& call) {
  const fs::path world_file = path_arg(call, "worldFile");
  const auto expected = world_arg(call, "expected");
  auto& state = call.state<app::CollabState>("state");
  auto read = run_session_guarded<std::string>(state, [&]() -> Result<std::string> {
    auto source = p::read_identity_repair(world_file, expected);
    if (!source) return std::move(source).take_error();
    return p::identity_repair_source_json(*source);
  });
  if (!read) return std::move(read).take_error();
  return std::move(*read);
}

// The draft is handed on as plain text; whether it can be used is for the store to say, and its
// refusal comes back as the answer's error.
app::Answer world_prepare_identity_repair(app::Call& call) {
  const fs::path world_file = path_arg(call, "worldFile");
  const auto expected = world_arg(call, "expected");
  const auto source_revision = call.arg<std::string>("sourceRevision");
  const auto draft = call.arg<std::string>("draft");
  auto& state = call.state<app::CollabState>("state");
  auto review = run_session_guarded<std::string>(state, [&]() -> Result<std::string> {
    auto prepared = p::prepare_identity_repair(world_file, expected, source_revision, draft);
    if (!prepared) return std::move(prepared).take_error();
    return p::identity_repair_review_json(*prepared);
  });
  if (!review) return std::move(review).take_error();
  return std::move(*review);
}

// Repeats the prepare call's inputs and adds `revision`. Unlike the other two, the guard here
// carries a World, which is moved into world_answer so that a large one is not copied.
app::Answer world_apply_identity_repair(app::Call& call) {
  const fs::path world_file = path_arg(call, "worldFile");
  const auto expected = world_arg(call, "expected");
  const auto source_revision = call.arg<std::string>("sourceRevision");
  const auto draft = call.arg<std::string>("draft");
  const auto revision = call.arg<std::string>("revision");
  auto& state = call.state<app::CollabState>("state");
  auto applied = run_session_guarded<model::World>(state, [&] {
    return p::apply_identity_repair(world_file, expected, source_revision, draft, revision);
  });
  if (!applied) return std::move(applied).take_error();
  return world_answer(std::move(*applied));
}

}  // namespace

void register_world_identity_repair_commands(app::AppContext& app) {
  // An interrupted repair is finished or rolled back when its World is next opened.
  p::install_world_import_recovery();
  app::register_command(app, "world_read_identity_repair", world_read_identity_repair);
  app::register_command(app, "world_prepare_identity_repair", world_prepare_identity_repair);
  app::register_command(app, "world_apply_identity_repair", world_apply_identity_repair);
}

}  // namespace sorvel::commands
