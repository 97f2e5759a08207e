/*
 * Answers one command by collecting the names from the book sent in the call itself, so the result
 * follows the caller's copy and no project folder is read.
 */
#include "src/commands/writing/desk/context_pack.hpp"

#include "src/app/arguments.hpp"
#include "src/app/command_registry.hpp"
#include "src/domain/writing_desk/context_pack.hpp"

namespace sorvel::commands {
namespace {

app::Answer build_context_pack(app::Call& call) {
  auto book = call.arg<model::Book>("book");
  return model::write_context_pack(domain::collect_book_names(book));
}

}  // namespace

void register_context_pack_commands(app::AppContext& app) {
  app::register_command(app, "build_context_pack", build_context_pack);
}

}  // namespace sorvel::commands
