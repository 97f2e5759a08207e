/*
 * Binds handlers to their places in the command table and gives a running handler its window and
 * parsed arguments. The dispatcher numbers and builds the call. Refusals are thrown here and
 * become error answers there.
 */
#include "src/app/command_registry.hpp"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "src/app/parsed_payload.hpp"

namespace sorvel::app {

void register_command(AppContext& app, std::string_view name, Handler handler) {
  auto index = find_command(name);
  if (!index) {
    std::fprintf(stderr, "sorvel: a handler was registered for `%.*s`, which is not in the command table\n",
                 static_cast<int>(name.size()), name.data());
    std::abort();
  }
  app.set_handler(*index, handler);
}

std::string invalid_args_text(std::string_view key, std::string_view command, std::string_view message) {
  std::string text = "invalid args `";
  text.append(key).append("` for command `").append(command).append("`: ").append(message);
  return text;
}

std::string missing_key_message(std::string_view command, std::string_view key) {
  std::string text = "command ";
  text.append(command).append(" missing required key ").append(key);
  return text;
}

namespace {
std::atomic<std::uint64_t> arrived_calls{0};
}  // namespace

// fetch_add returns the old count, so the first call gets 1 and 0 means none has arrived.
std::uint64_t next_call_arrival() { return arrived_calls.fetch_add(1) + 1; }
std::uint64_t calls_arrived() { return arrived_calls.load(); }

Call::Call(AppContext& app, const CommandInfo& info, CommandRequest request, std::uint64_t arrival)
    : app_(app), info_(info), request_(std::move(request)), arrival_(arrival) {}

// The header only declares Parsed, and unique_ptr needs the whole type to delete it.
Call::~Call() = default;

Call::Later Call::answer_later() {
  if (!later_) throw std::logic_error("command " + std::string(command()) + " cannot answer later");
  // From here run_handler discards what the handler returns, so the answer must come through
  // later_.
  answers_later_ = true;
  return later_;
}

CallingWindow& Call::window() {
  if (!request_.window) {
    throw ArgumentError(
        invalid_args_text("window", command(), "the calling web view is not the web view of a window"));
  }
  return *request_.window;
}

Call::Parsed& Call::parsed() {
  // Parsed at most once per call; if parsing throws, parsed_ stays null and the next use parses
  // again.
  if (!parsed_) parsed_ = std::make_unique<Parsed>(parse_payload(request_));
  return *parsed_;
}

Answer string_answer(std::string_view text) { return write_json_string(text); }

}  // namespace sorvel::app
