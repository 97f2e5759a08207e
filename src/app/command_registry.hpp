// How a feature answers its commands. Copy this pattern:
//
//   // src/commands/<concern>/my_feature.hpp
//   namespace sorvel::commands { void register_my_feature_commands(app::AppContext& app); }
//
//   // src/commands/<concern>/my_feature.cpp
//   #include "src/app/arguments.hpp"          // call.arg<T>, call.optional_arg<T>
//   #include "src/app/command_registry.hpp"
//   namespace sorvel::commands {
//   namespace {
//   // Parameters are read by their camelCase keys, in declaration order. A missing or
//   // malformed one rejects the call with "invalid args `key` for command `name`: ..."
//   // and the rest of the handler does not run.
//   app::Answer rename_thing(app::Call& call) {
//     auto project_path = call.arg<std::string>("projectPath");
//     auto label = call.optional_arg<std::string>("label");   // missing or null: nullopt
//     auto& state = call.state<app::DesktopState>("state");   // an injected managed state
//     if (project_path.empty()) return make_error("Choose a project.");  // an error text
//     (void)app::emit_event(call.app(), "thing-renamed", json::Value(project_path));
//     return app::record_answer(some_record);  // or json_answer(value), null_answer(),
//   }                                          // bool_answer(b), string_answer(text)
//   }  // namespace
//   void register_my_feature_commands(app::AppContext& app) {
//     app::register_command(app, "rename_thing", rename_thing);
//   }
//   }  // namespace sorvel::commands
//
// and add register_my_feature_commands to register_all_commands in
// src/commands/all_commands.cpp. The command's kind (asynchronous, synchronous, inline)
// comes from the command table: an asynchronous handler already runs on a task-pool
// thread, so it may block briefly; long blocking work goes to
// call.app().runtime().run_blocking(...).
//
// Whatever a handler does, the call gets exactly one answer: an exception that escapes
// a handler is caught by the dispatcher and answered as an error.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "src/app/app_context.hpp"
#include "src/app/dispatcher.hpp"

namespace sorvel::app {

// Attaches `handler` to `name`. The name must be in the command table; registering a
// name that is not is a programming error and aborts start-up with a message.
void register_command(AppContext& app, std::string_view name, Handler handler);

// Thrown by argument readers; the dispatcher answers the call with text() and nothing
// else of the handler runs.
class ArgumentError : public std::exception {
 public:
  explicit ArgumentError(std::string text) : text_(std::move(text)) {}
  const char* what() const noexcept override { return text_.c_str(); }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// "invalid args `{key}` for command `{command}`: {message}"
std::string invalid_args_text(std::string_view key, std::string_view command, std::string_view message);
// "command {command} missing required key {key}": the message of a missing argument.
std::string missing_key_message(std::string_view command, std::string_view key);

// Calls are numbered as they arrive, across the process: a call takes its number when it is
// dispatched (an asynchronous one before its task is queued), so that a handler that runs late can
// still tell what held when it was given from what came after.
std::uint64_t next_call_arrival();
// The number of the latest call to arrive.
std::uint64_t calls_arrived();

// One call of a command, handed to its handler.
class Call {
 public:
  Call(AppContext& app, const CommandInfo& info, CommandRequest request,
       std::uint64_t arrival = next_call_arrival());

  std::string_view command() const { return info_.name; }
  AppContext& app() { return app_; }
  const CommandRequest& request() const { return request_; }
  // The call's number among those that arrived (next_call_arrival).
  std::uint64_t arrival() const { return arrival_; }

  // The injected calling window; a call without one is rejected.
  CallingWindow& window();

  // The injected managed state of type T under the parameter name `key`.
  template <class T>
  T& state(std::string_view key) {
    if (T* found = app_.states().find<T>()) return *found;
    throw ArgumentError(invalid_args_text(key, command(), "this state is not managed by the application"));
  }

  // Payload arguments by camelCase key (defined in src/app/arguments.hpp, which
  // handlers include). arg: a missing key, or a value that does not read as T, rejects
  // the call. optional_arg: a missing key or null reads as nullopt.
  template <class T>
  T arg(std::string_view key);
  // arg, for the few arguments whose rules refuse a key their text repeated: a key of the
  // record's own given twice rejects the call with "duplicate field `key`" (arg keeps the last).
  template <class T>
  T arg_refusing_repeated_keys(std::string_view key);
  template <class T>
  std::optional<T> optional_arg(std::string_view key);
  // optional_arg with the same refusal of a repeated key of the record's own.
  template <class T>
  std::optional<T> optional_arg_refusing_repeated_keys(std::string_view key);

  // The parsed payload, parsed on first use inside the command's own task.
  struct Parsed;
  Parsed& parsed();

  // An answer given later, so that the command's task need not wait for it: the handler keeps
  // the returned function, returns deferred_answer(), and calls the function once, from any
  // thread. Asynchronous commands only (a synchronous call answers before it returns).
  using Later = std::function<void(Answer)>;
  Later answer_later();
  bool answers_later() const { return answers_later_; }
  // Set by the dispatcher for an asynchronous call.
  void set_later(Later later) { later_ = std::move(later); }

  ~Call();

 private:
  AppContext& app_;
  const CommandInfo& info_;
  CommandRequest request_;
  std::uint64_t arrival_;
  std::unique_ptr<Parsed> parsed_;
  Later later_;
  bool answers_later_ = false;
};

// What a handler returns after answer_later(); the dispatcher gives no answer for it.
inline Answer deferred_answer() { return std::string(); }

// Answers of commands, written as compact JSON.
inline Answer null_answer() { return std::string("null"); }
inline Answer bool_answer(bool value) { return std::string(value ? "true" : "false"); }
Answer string_answer(std::string_view text);

}  // namespace sorvel::app
