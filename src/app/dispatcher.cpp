#include "src/app/dispatcher.hpp"

#include <atomic>
#include <future>
#include <optional>
#include <system_error>

#include "src/app/command_registry.hpp"

namespace sorvel::app {

namespace {

// Runs one command's handler and turns every outcome into exactly one answer; nothing when the
// handler took `later` to answer with (an asynchronous call only).
std::optional<Answer> run_handler(AppContext& app, const CommandInfo& info, Handler handler,
                                  CommandRequest request, std::uint64_t arrival,
                                  Call::Later later = {}) noexcept {
  if (handler == nullptr) return make_error(not_available_text(info.name));
  try {
    Call call(app, info, std::move(request), arrival);
    if (later) call.set_later(std::move(later));
    Answer answer = handler(call);
    if (call.answers_later()) return std::nullopt;
    return answer;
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
    deliver(respond, *run_handler(app, info, handler, std::move(request), next_call_arrival()));
    return true;
  }
  // Only the lookup and the move into the task happen here; arguments are read inside it. The
  // answer is given once: a handler that failed after it chose to answer later answers its
  // failure, and its later answer is dropped.
  struct Once {
    Respond respond;
    std::atomic<bool> given = false;
    void give(Answer answer) {
      if (!given.exchange(true)) deliver(respond, std::move(answer));
    }
  };
  auto once = std::make_shared<Once>();
  once->respond = std::move(respond);
  // Numbered here, not when the task runs: a handler that runs late knows what came after it.
  const std::uint64_t arrival = next_call_arrival();
  try {
    bool spawned =
        app.runtime().spawn([&app, &info, handler, request = std::move(request), once, arrival]() mutable {
          auto answer = run_handler(app, info, handler, std::move(request), arrival,
                                    [once](Answer later) { once->give(std::move(later)); });
          if (answer) once->give(std::move(*answer));
        });
    if (!spawned) once->give(make_error("The application is shutting down."));
  } catch (const std::system_error& e) {
    once->give(make_error("command " + std::string(info.name) + " failed: " + e.what()));
  }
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
