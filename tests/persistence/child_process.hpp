// Runs storage work in a child process that is killed (SIGKILL) at a chosen step of the disk
// work, as a crash or power cut would stop it.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <system_error>

#include "src/persistence/files/file_system.hpp"

namespace sorvel::persistence::testing {

namespace child_detail {
inline const char* wanted_step = nullptr;  // nullptr: any step counts
inline int remaining = 0;
inline int seen = 0;
// A fork that failed would leave nothing to wait for, and the case would read as a clean run.
inline pid_t fork_or_throw() {
  const pid_t child = ::fork();
  if (child < 0) throw std::system_error(errno, std::generic_category(), "fork");
  return child;
}
inline void kill_at_step(const char* step) {
  if (wanted_step != nullptr && std::strcmp(step, wanted_step) != 0) return;
  ++seen;
  if (--remaining == 0) ::raise(SIGKILL);
}
}  // namespace child_detail

struct ChildOutcome {
  bool killed = false;  // stopped at the chosen step
  int exit_code = -1;   // when it ran to its end
};

// Runs `body` in a child; it is killed at the `nth` step named `step` (any step when null).
// The child's exit code is 0 when `body` returns true.
inline ChildOutcome run_killed_at(int nth, const char* step, const std::function<bool()>& body) {
  const pid_t child = child_detail::fork_or_throw();
  if (child == 0) {
    child_detail::wanted_step = step;
    child_detail::remaining = nth;
    set_storage_step_hook(&child_detail::kill_at_step);
    const bool ok = body();
    ::_exit(ok ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ChildOutcome outcome;
  outcome.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  if (WIFEXITED(status)) outcome.exit_code = WEXITSTATUS(status);
  return outcome;
}

// How many steps `body` passes through when it runs to its end (counted in a child).
inline int count_steps(const std::function<void()>& body) {
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) return -1;
  const pid_t child = child_detail::fork_or_throw();
  if (child == 0) {
    ::close(pipe_ends[0]);
    child_detail::remaining = -1;
    set_storage_step_hook(&child_detail::kill_at_step);
    body();
    int seen = child_detail::seen;
    (void)!::write(pipe_ends[1], &seen, sizeof seen);
    ::_exit(0);
  }
  ::close(pipe_ends[1]);
  int seen = -1;
  (void)!::read(pipe_ends[0], &seen, sizeof seen);
  ::close(pipe_ends[0]);
  ::waitpid(child, nullptr, 0);
  return seen;
}

}  // namespace sorvel::persistence::testing
