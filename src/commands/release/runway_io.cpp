/*
 * Reads a project's launch plan on a worker thread while the caller waits no longer than its
 * budget. The caller takes a place in one of two process-wide limiters, hands the work to the
 * starter and waits on a future. The worker owns what it needs, so it can finish after the caller
 * has given up, and it gives the place back itself.
 */
#include "src/commands/release/runway_io.hpp"

#include <future>
#include <memory>
#include <semaphore>
#include <system_error>
#include <thread>

#include "json/text.hpp"
#include "src/persistence/runway/runway_store.hpp"

namespace sorvel::commands {
namespace {

// Function-local statics live as long as the process, so the reference a worker holds stays valid
// after its caller has returned.
std::counting_semaphore<2>& limiter(bool background) {
  static std::counting_semaphore<2> foreground(2), back(2);
  return background ? back : foreground;
}

}  // namespace

void start_runway_read_thread(std::function<void()> job) { std::thread(std::move(job)).detach(); }

Result<std::string> read_launch_runway_guarded(const std::filesystem::path& project, bool background,
                                               std::chrono::milliseconds budget,
                                               const RunwayReadStarter& start) {
  // One deadline covers both waits: with a budget of 3 s, 1 s spent waiting for a place leaves 2 s
  // for the read.
  const auto deadline = std::chrono::steady_clock::now() + budget;
  std::counting_semaphore<2>& places = limiter(background);
  if (!places.try_acquire_until(deadline)) return make_error(kRunwayTooSlow);
  // Shared because std::function needs a copyable callable, while a std::promise can only be
  // moved.
  auto promise = std::make_shared<std::promise<Result<std::string>>>();
  auto answer = promise->get_future();
  auto work = [promise, project, &places] {
    Result<std::string> outcome = make_error("Could not read the launch plan: the read stopped unexpectedly");
    try {
      auto plan = persistence::read_launch_runway_file(project);
      if (!plan) {
        outcome = std::move(plan).take_error();
      } else {
        outcome = plan->has_value() ? json::write_compact(**plan) : std::string("null");
      }
    } catch (const std::exception& e) {
      outcome = make_error(std::string("Could not read the launch plan: ") + e.what());
    } catch (...) {
      // The outcome keeps its text for a read that stopped unexpectedly.
    }
    // The place goes back before the answer is published, so a caller that has its answer no
    // longer finds this read in the way of its next one.
    places.release();
    promise->set_value(std::move(outcome));
  };
  try {
    start(std::move(work));
  } catch (const std::system_error&) {
    // No worker could be started: the limiter admits no one, and the place goes back.
    places.release();
    return make_error(kRunwayTooSlow);
  }
  // After a timeout the worker carries on, and its late answer goes to a shared state that nobody
  // reads.
  if (answer.wait_until(deadline) != std::future_status::ready) return make_error(kRunwayTooSlow);
  return answer.get();
}

}  // namespace sorvel::commands
