// One running program per user: a lock file plus a local socket in a private folder.
// The first launch holds the lock and listens; a later launch finds the lock taken,
// hands its arguments and working folder to the first over the socket, and exits.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "json/result.hpp"

namespace sorvel::platform {

struct SecondLaunch {
  std::vector<std::string> arguments;  // the whole argument list, program name first
  std::string working_folder;
};

// $XDG_RUNTIME_DIR/sorvel when that variable names an absolute folder, else
// /tmp/sorvel-<uid>. Created 0700 and checked to be ours and private.
Result<std::filesystem::path> single_instance_folder();

// The first launch's side: holds the lock and answers later launches until destroyed.
class SingleInstanceGuard {
 public:
  virtual ~SingleInstanceGuard() = default;
};

struct SingleInstanceStart {
  // Present when this launch is the first: keep it alive for the life of the program.
  std::unique_ptr<SingleInstanceGuard> guard;
  // True when another launch runs and has taken this one's arguments: exit now.
  bool handed_over = false;
};

// Starts the guard's thread, throwing std::system_error as std::thread does when the system has
// none to give (empty: std::thread); a test may give one that fails.
using ListenerThreadStarter = std::function<std::thread(std::function<void()>)>;

// Becomes the one instance, or hands `launch` to the running one. `on_second_launch`
// runs on the guard's own thread for each later launch, from processes of the same user
// only. Fails with a sentence when the folder is unusable, the running instance does
// not answer, or the guard's thread cannot start (the lock is then let go).
Result<SingleInstanceStart> start_single_instance(const std::filesystem::path& folder,
                                                  const SecondLaunch& launch,
                                                  std::function<void(SecondLaunch)> on_second_launch,
                                                  ListenerThreadStarter start_thread = {});

}  // namespace sorvel::platform
