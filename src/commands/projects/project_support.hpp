// Small pieces the project command modules share: answers written as compact JSON in the
// order their records declare, and the two ways a command runs its file work.
#pragma once

#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

#include "json/text.hpp"
#include "src/app/arguments.hpp"
#include "src/app/command_registry.hpp"
#include "src/persistence/files/path_checks.hpp"
#include "src/persistence/files/reads/deadline_reads.hpp"

namespace sorvel::commands {

// A path or name argument. One that holds a NUL byte is refused here, where it enters: the
// system calls would cut it there and act on another file.
inline std::string path_arg(app::Call& call, std::string_view key, std::string_view what = "path") {
  auto text = call.arg<std::string>(key);
  if (auto checked = persistence::refuse_nul(what, text); !checked) throw app::ArgumentError(checked.error());
  return text;
}

// The presence check of the export commands' frames: a project path the file system cannot
// report on (nothing there, or out of reach) answers "Project folder not found: " and the path as
// passed. A file passes; loading it then answers with the project's own error.
inline Result<void> check_project_present(const std::string& project_path) {
  struct stat info {};
  if (::lstat(project_path.c_str(), &info) != 0) return make_error("Project folder not found: " + project_path);
  return {};
}

inline std::string json_text(std::string_view text) {
  std::string out;
  json::append_quoted(out, text);
  return out;
}

// An object written key by key, so the keys keep the order of the answer's record.
class ObjectText {
 public:
  ObjectText& raw(std::string_view key, std::string_view json) {
    out_ += first_ ? "" : ",";
    first_ = false;
    json::append_quoted(out_, key);
    out_ += ":";
    out_ += json;
    return *this;
  }
  ObjectText& text(std::string_view key, std::string_view value) { return raw(key, json_text(value)); }
  std::string done() { return out_ + "}"; }

 private:
  std::string out_ = "{";
  bool first_ = true;
};

// Takes `held` apart on a thread of its own: freeing a large book costs tens of milliseconds,
// which an answer need not wait for. Without a thread to be had, here.
template <class T>
void release_in_background(T&& held) noexcept {
  try {
    std::thread([gone = std::forward<T>(held)] {}).detach();
  } catch (...) {
  }
}

// Runs the file work as one job on the blocking pool; a job that ends abnormally answers
// `failure_prefix` and the reason, and so does one the stopping runtime drops unrun or no
// thread could run.
inline app::Answer storage_job(app::Call& call, std::function<Result<std::string>()> job,
                               const char* failure_prefix = "Storage task failed: ") {
  auto answer = call.app().runtime().run_blocking<std::string>(
      [job = std::move(job), failure_prefix]() -> Result<std::string> {
        try {
          return job();
        } catch (const std::exception& e) {
          return make_error(std::string(failure_prefix) + e.what());
        } catch (...) {
          return make_error(std::string(failure_prefix) + "the job stopped unexpectedly");
        }
      });
  if (!answer && answer.error() == app::Runtime::kBlockingTaskCancelled)
    return make_error(std::string(failure_prefix) + "the task was cancelled");
  if (!answer && answer.error() == app::Runtime::kBlockingTaskNotStarted)
    return make_error(std::string(failure_prefix) + "no thread could be started for the task");
  return answer;
}

// Runs the whole body of a proof on the blocking pool and awaits it; a body that ends abnormally
// answers the runtime's own text for the failed job, with nothing put before it.
inline app::Answer proof_job(app::Call& call, std::function<Result<std::string>()> job) {
  return call.app().runtime().run_blocking<std::string>(std::move(job));
}

// Runs the work of an export or an export check in the command's own task, answering as
// `storage_job` does when it ends abnormally. A task that hands its work to the blocking pool
// only waits there for it, busy all the same, so an export does not take a blocking thread as
// well; the two proofs, which the window waits on beside other work, go to the pool.
inline app::Answer task_job(const std::function<Result<std::string>()>& job,
                            const char* failure_prefix = "Storage task failed: ") {
  try {
    return job();
  } catch (const std::exception& e) {
    return make_error(std::string(failure_prefix) + e.what());
  } catch (...) {
    return make_error(std::string(failure_prefix) + "the job stopped unexpectedly");
  }
}

// Runs a read under its deadline. The read gets a thread of its own rather than one of the
// blocking pool: a read that storage never answers must not hold a pool thread, nor keep the
// program (or `sorvel invoke`) from ending. The read gates bound such threads to five.
inline void spawn_read_thread(std::function<void()> job) { std::thread(std::move(job)).detach(); }

// The runtime's timers, for the deadlines of reads.
inline persistence::DeadlineTimer runtime_timer(app::Call& call) {
  return [&runtime = call.app().runtime()](std::chrono::milliseconds delay, std::function<void()> callback) {
    runtime.after(delay, std::move(callback));
  };
}

// The command answers when the read does: its task does not wait, for a place or for the read.
inline app::Answer deadline_read(app::Call& call, const std::string& label, std::chrono::milliseconds budget,
                                 persistence::ReadGateKind kind, persistence::DeadlineRead read) {
  persistence::read_project_with_deadline(label, budget, kind, std::move(read), spawn_read_thread,
                                          runtime_timer(call), call.answer_later());
  return app::deferred_answer();
}

}  // namespace sorvel::commands
