// The command dispatcher: the one way the front end (and `sorvel invoke`) reaches the
// back end. The window calls it like this:
//
//   sorvel::app::CommandRequest request{name, args_json_text, /*args_are_bytes=*/false, window};
//   if (!sorvel::app::dispatch_command(app, std::move(request), [=](sorvel::app::Answer answer) {
//         if (answer.ok()) resolve(answer.value());   // compact JSON text of the result
//         else reject(answer.error());                // the error text, plain (wrap it as a JSON string)
//       })) {
//     reject(sorvel::app::unknown_command_text(name)); // not in the table: nothing was called
//   }
//
// `respond` is called exactly once for every known name: before dispatch_command returns
// for synchronous and inline commands, later from another thread for asynchronous ones (a
// runtime task, or the worker or timer of a command that answers later).
// It is never called for an unknown name. dispatch_command never throws and never waits
// for an asynchronous command.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "src/app/app_context.hpp"

namespace sorvel::app {

struct CommandRequest {
  std::string name;                       // compared with the table as bytes
  std::string args_json;                  // the arguments object as JSON text; empty means no arguments
  bool args_are_bytes = false;            // the call carried a raw byte body (held in args_json), not JSON
  std::shared_ptr<CallingWindow> window;  // the calling window; null when there is none
};

using Respond = std::function<void(Answer)>;

// True when the name is known and `respond` now belongs to the command; false (and
// `respond` untouched) for an unknown name.
bool dispatch_command(AppContext& app, CommandRequest request, Respond respond);

// "Command NAME not found": the refusal of a name that is not in the table.
std::string unknown_command_text(std::string_view name);

// "`NAME` is not available in this build.": the answer of a command whose feature is not built.
std::string not_available_text(std::string_view name);

// Dispatches and waits for the answer (for `sorvel invoke`, tests and tools); an
// unknown name answers unknown_command_text. Never call it on the thread that runs the
// window's event loop.
Answer invoke_and_wait(AppContext& app, CommandRequest request);

}  // namespace sorvel::app
