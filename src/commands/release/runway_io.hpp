// The guarded read of a launch plan: at most two reads at once per limiter (one limiter for the
// author's reads, one for background reads, so neither waits for the other), each bounded by a
// deadline. A read that storage never answers keeps its place until it returns.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "json/result.hpp"

namespace sorvel::commands {

inline constexpr const char* kRunwayTooSlow =
    "The launch plan is taking too long to read. Make sure the book is downloaded and try again.";

// Starts a read's worker; a worker that cannot be started throws std::system_error.
using RunwayReadStarter = std::function<void(std::function<void()>)>;

// A thread of its own: a read that never returns must not hold a pool thread.
void start_runway_read_thread(std::function<void()> job);

// The plan as compact JSON ("null" for no plan), or an error text.
Result<std::string> read_launch_runway_guarded(const std::filesystem::path& project, bool background,
                                               std::chrono::milliseconds budget,
                                               const RunwayReadStarter& start = start_runway_read_thread);

}  // namespace sorvel::commands
