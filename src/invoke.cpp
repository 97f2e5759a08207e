#include "src/invoke.hpp"

#include <cstdint>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <string>
#include <string_view>

#include "json/record.hpp"
#include "json/text.hpp"
#include "json/value.hpp"
#include "src/app/command_table.hpp"
#include "src/app/dispatcher.hpp"
#include "src/app/events.hpp"
#include "src/app/lifecycle/exit_guard.hpp"
#include "src/app/lifecycle/startup.hpp"
#include "src/app/parsed_payload.hpp"
#include "src/commands/all_commands.hpp"
#include "src/export/common/pictures/base64.hpp"
#include "src/persistence/files/reads/regular_files.hpp"

namespace sorvel::app {
namespace {

constexpr const char* kUsage =
    "usage: sorvel invoke NAME [JSON | - | @FILE]   arguments as text, from stdin (-) or a file\n"
    "       sorvel invoke --lines                   one {\"command\":NAME,\"args\":{...}} per line on "
    "stdin\n";

// A generous bound on one command's arguments: a large book with its pictures fits well.
constexpr std::uint64_t kArgumentsLimit = 512ull * 1024 * 1024;

Result<std::string> read_standard_input() {
  std::string text;
  char buffer[1 << 16];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0) {
    if (text.size() + n > kArgumentsLimit)
      return make_error("The arguments on standard input are too large.");
    text.append(buffer, n);
  }
  if (std::ferror(stdin)) return make_error("Standard input could not be read.");
  return text;
}

// The arguments text of `sorvel invoke NAME ARG`.
Result<std::string> arguments_text(std::string_view given) {
  if (given == "-") return read_standard_input();
  if (!given.empty() && given.front() == '@') {
    auto text = persistence::read_file_limited(std::string(given.substr(1)), kArgumentsLimit);
    if (!text) return make_error("The arguments file cannot be read: " + text.error());
    return text;
  }
  return std::string(given);
}

void start_headless(AppContext& app, EventSink& events) {
  app.set_event_sink(&events);
  auto options = commands::program_startup_options();
  options.register_single_instance_guard = nullptr;  // no window: runs beside a running program
  start_application(app, options);
  resolve_ornament_folder();  // no window, so no set-up step: the typesetter still needs it
}

int run_one(const std::string& name, const std::string& args) {
  JsonLinesEventSink events(stderr);
  Answer answer = make_error("");
  {
    AppContext app;
    start_headless(app, events);
    answer = invoke_and_wait(app, CommandRequest{name, args, false, nullptr});
    on_exit(app);  // as the window does at its end: a session the command left running is stopped
  }  // the runtime stops here, so every event of the command is out before the answer
  if (!answer.ok()) {
    // Written whole: an error may quote a path that holds NUL.
    const std::string& text = answer.error();
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fputc('\n', stderr);
    return 1;
  }
  // A byte answer goes out as its bytes, whole and with nothing after them.
  if (answers_bytes(name)) {
    const std::string& bytes = answer.value();
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
    return written && std::fflush(stdout) == 0 ? 0 : 1;
  }
  std::printf("%s\n", answer.value().c_str());
  return 0;
}

// Standard output of --lines: whole lines, events and answers never interleaved within a line.
class LineOutput final : public EventSink {
 public:
  Result<void> emit(std::string_view name, std::string_view payload_json) override {
    if (auto checked = check_event_name(name); !checked) return checked;
    std::string line = "{\"event\":" + write_json_string(name) + ",\"payload\":";
    line.append(payload_json.empty() ? "null" : payload_json).append("}");
    return write(line);
  }
  Result<void> write(const std::string& line) {
    std::lock_guard lock(mutex_);
    if (std::fwrite(line.data(), 1, line.size(), stdout) != line.size() || std::fputc('\n', stdout) == EOF ||
        std::fflush(stdout) != 0)
      return make_error("standard output could not be written");
    return {};
  }

 private:
  std::mutex mutex_;
};

// One input line as a request, or the text of its {"error":...} line.
Result<CommandRequest> request_from_line(std::string_view line) {
  auto value = json::parse(line);
  if (!value) return make_error("The line is not JSON: " + value.error());
  if (!value->is_object())
    return make_error("Each line must be a JSON object with \"command\" and \"args\".");
  const json::Object& o = value->as_object();
  const json::Value* command = o.find("command");
  if (command == nullptr || !command->is_string()) return make_error("The line has no \"command\" text.");
  CommandRequest request{command->as_string(), "", false, nullptr};
  if (const json::Value* args = o.find("args")) request.args_json = json::write_compact(*args);
  return request;
}

int run_lines() {
  LineOutput output;
  AppContext app;
  start_headless(app, output);
  // At the end of the input, as at the window's end: a hosted or joined session is stopped (its
  // guests told, its threads ended) before the application goes.
  struct ExitHook {
    AppContext& app;
    ~ExitHook() { on_exit(app); }
  } exit_hook{app};
  std::string line;
  while (std::getline(std::cin, line)) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    auto request = request_from_line(line);
    const bool bytes = request && answers_bytes(request->name);
    Answer answer = request ? invoke_and_wait(app, std::move(*request)) : Answer(make_error(request.error()));
    // A line holds JSON only: a byte answer is written as the Base64 text of its bytes.
    if (bytes && answer.ok()) answer = write_json_string(exporting::base64_encode(answer.value()));
    const std::string out = answer.ok() ? "{\"ok\":" + answer.value() + "}"
                                        : "{\"error\":" + write_json_string(answer.error()) + "}";
    if (!output.write(out)) return 1;
  }
  return 0;
}

}  // namespace

int run_invoke(int argc, char** argv) {
  if (argc == 1 && std::string_view(argv[0]) == "--lines") return run_lines();
  if (argc < 1 || argc > 2) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  std::string args;
  if (argc == 2) {
    auto text = arguments_text(argv[1]);
    if (!text) {
      std::fprintf(stderr, "%s\n", text.error().c_str());
      return 2;
    }
    args = std::move(*text);
  }
  return run_one(argv[0], args);
}

}  // namespace sorvel::app
