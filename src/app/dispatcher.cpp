#include "src/app/dispatcher.hpp"

#include <future>

#include "src/app/command_registry.hpp"

namespace sorvel::app {

namespace {

// Runs one command's handler and turns every outcome into exactly one answer.
Answer run_handler(AppContext& app, const CommandInfo& info, Handler handler,
                   CommandRequest request) noexcept {
  if (handler == nullptr) return make_error(not_available_text(info.name));
  try {
    Call call(app, info, std::move(request));
    return handler(call);
  } catch (const ArgumentError& e) {
    return make_error(e.text());
  } catch (const std::exception& e) {
    return make_error("command " + std::string(info.name) + " failed: " + e.what());
  } catch (...) {
    return make_error("command " + std::string(info.name) + " failed");
  }
}

void deliver(const Respond& respond, Answer answer) noexcept {
  try {
    respond(std::move(answer));
  } catch (...) {
    // The shell's channel failed; the answer was ours to give once and it was given.
  }
}

}  // namespace

bool dispatch_command(AppContext& app, CommandRequest request, Respond respond) {
  auto index = find_command(request.name);
  if (!index) return false;
  const CommandInfo& info = command_table()[*index];
  Handler handler = app.handler(*index);

  if (info.kind != CommandKind::Asynchronous) {
    deliver(respond, run_handler(app, info, handler, std::move(request)));
    return true;
  }
  // Only the lookup and the move into the task happen here; arguments are read inside it.
  auto shared_respond = std::make_shared<Respond>(std::move(respond));
  bool spawned =
      app.runtime().spawn([&app, &info, handler, request = std::move(request), shared_respond]() mutable {
        deliver(*shared_respond, run_handler(app, info, handler, std::move(request)));
      });
  if (!spawned) deliver(*shared_respond, make_error("The application is shutting down."));
  return true;
}

std::string unknown_command_text(std::string_view name) {
  return "Command " + std::string(name) + " not found";
}

std::string not_available_text(std::string_view name) {
  return "`" + std::string(name) + "` is not available in this build.";
}

Answer invoke_and_wait(AppContext& app, CommandRequest request) {
  auto promise = std::make_shared<std::promise<Answer>>();
  auto future = promise->get_future();
  std::string name = request.name;
  if (!dispatch_command(app, std::move(request),
                        [promise](Answer answer) { promise->set_value(std::move(answer)); })) {
    return make_error(unknown_command_text(name));
  }
  return future.get();
}

}  // namespace sorvel::app
