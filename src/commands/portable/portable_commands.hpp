// The commands of a book's portable manuscript folder: its status, connecting, changing or
// disconnecting it, showing it in the file manager, and the review and acceptance of edits
// made there.
#pragma once

#include <functional>
#include <string>

#include "json/result.hpp"
#include "src/app/app_context.hpp"
#include "src/app/runtime.hpp"

namespace sorvel::commands {

void register_portable_commands(app::AppContext& app);

// Runs a command body on the pool for blocking work, under the portable lock when `locked`, and
// waits for its answer; a body that stops abnormally answers the runtime's failure text.
Result<std::string> run_portable_job(app::Runtime& runtime, bool locked,
                                     std::function<Result<std::string>()> job);

}  // namespace sorvel::commands
