// The dispatcher's cost per asynchronous call, in process: lookup, move into a task,
// spawn on the task pool, argument parse and read, handler, answer back to the caller.
#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "src/app/arguments.hpp"
#include "src/app/dispatcher.hpp"

namespace {

using namespace sorvel::app;

// A small real-shaped handler: one text argument, a text answer.
Answer echo_title(Call& call) { return string_answer(call.arg<std::string>("title")); }

struct Fixture {
  Fixture() : app(4, 1) { register_command(app, "series_rename", echo_title); }
  AppContext app;
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

// One answer handed from a pool thread to the waiting caller, once per iteration.
struct Handoff {
  std::mutex mutex;
  std::condition_variable done;
  bool answered = false;

  void answer() {
    std::lock_guard lock(mutex);
    answered = true;
    done.notify_one();
  }
  void wait() {
    std::unique_lock lock(mutex);
    done.wait(lock, [&] { return answered; });
  }
};

// One call at a time: the full round trip the front end sees, minus the web view.
void BM_AsyncCallRoundTrip(benchmark::State& state) {
  auto& app = fixture().app;
  Handoff handoff;
  for (auto _ : state) {
    handoff.answered = false;
    dispatch_command(app, CommandRequest{"series_rename", R"({"title":"Chapter one"})", false, nullptr},
                     [&](Answer answer) {
                       benchmark::DoNotOptimize(answer);
                       handoff.answer();
                     });
    handoff.wait();
  }
}
BENCHMARK(BM_AsyncCallRoundTrip)->UseRealTime();

// The same round trip with a bare task on the runtime: the floor set by waking a pool
// thread and waking the caller again, which the dispatcher cannot go below.
void BM_BareTaskRoundTrip(benchmark::State& state) {
  auto& app = fixture().app;
  Handoff handoff;
  for (auto _ : state) {
    handoff.answered = false;
    app.runtime().spawn([&] { handoff.answer(); });
    handoff.wait();
  }
}
BENCHMARK(BM_BareTaskRoundTrip)->UseRealTime();

// Many calls in flight, as a busy front end issues them: cost per call at throughput.
void BM_AsyncCallsInFlight(benchmark::State& state) {
  auto& app = fixture().app;
  const int batch = static_cast<int>(state.range(0));
  // Outside the loop: the last answer may still be unlocking after the wait ends.
  std::atomic<int> left{0};
  std::mutex mutex;
  std::condition_variable done;
  for (auto _ : state) {
    left = batch;
    for (int i = 0; i < batch; ++i) {
      dispatch_command(app, CommandRequest{"series_rename", R"({"title":"Chapter one"})", false, nullptr},
                       [&](Answer) {
                         if (left.fetch_sub(1) == 1) {
                           std::lock_guard lock(mutex);
                           done.notify_one();
                         }
                       });
    }
    std::unique_lock lock(mutex);
    done.wait(lock, [&] { return left.load() == 0; });
  }
  state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(BM_AsyncCallsInFlight)->Arg(1000)->UseRealTime();

// What the delivering thread pays: only the lookup of a name.
void BM_NameLookup(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(find_command("world_write_reference_model"));
}
BENCHMARK(BM_NameLookup);

}  // namespace
