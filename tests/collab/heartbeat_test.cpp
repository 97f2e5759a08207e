#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "src/collab/server/connection_watch.hpp"
#include "src/commands/desktop/sync_arms.hpp"
#include "tests/collab/collab_fixture.hpp"

namespace sorvel::collab {
namespace {

using namespace std::chrono_literals;

// Drives a heartbeat through its ticks on the test clock; returns the seconds of each ping and
// the second it stopped.
std::pair<std::vector<long>, long> run_heartbeat(testing::ManualClock& clock, LastSeen& seen_by,
                                                 std::shared_ptr<LastSeen> seen, OutboundQueue& out,
                                                 std::vector<long> peer_speaks_at = {}) {
  SteadyTime start = clock.now();
  ConnectionHeartbeat heartbeat(kIdleTimeout, start, std::move(seen));
  std::vector<long> pings;
  for (int i = 0; i < 100; ++i) {
    SteadyTime tick = heartbeat.next_tick();
    for (long s : peer_speaks_at)
      if (start + std::chrono::seconds(s) <= tick && start + std::chrono::seconds(s) > tick - 10s)
        seen_by.touch(start + std::chrono::seconds(s));
    clock.advance(std::chrono::duration_cast<std::chrono::milliseconds>(tick - clock.now()));
    long at = std::chrono::duration_cast<std::chrono::seconds>(tick - start).count();
    if (heartbeat.tick(clock.now(), false, false, out) == HeartbeatStep::Stop) return {pings, at};
    pings.push_back(at);
  }
  return {pings, -1};
}

TEST(Heartbeat, PingsEveryTenSecondsAndDropsASilentPeerAfterThirty) {
  testing::ManualClock clock;
  auto seen = std::make_shared<LastSeen>(clock.now());
  OutboundQueue out;
  auto [pings, stopped] = run_heartbeat(clock, *seen, seen, out);
  EXPECT_EQ(pings, (std::vector<long>{10, 20, 30}));
  EXPECT_EQ(stopped, 40);
  EXPECT_EQ(out.size(), 3u);
  EXPECT_EQ(out.try_pop()->kind, OutboundItem::Kind::Ping);
}

TEST(Heartbeat, AnyMessageKeepsThePeerAliveAndAClosedQueueStops) {
  testing::ManualClock clock;
  auto seen = std::make_shared<LastSeen>(clock.now());
  OutboundQueue out;
  auto [pings, stopped] = run_heartbeat(clock, *seen, seen, out, {25});
  EXPECT_EQ(stopped, 60);  // last heard at 25 s: more than 30 s of silence first seen at 60 s
  OutboundQueue closed;
  closed.close();
  ConnectionHeartbeat h(kIdleTimeout, clock.now(), std::make_shared<LastSeen>(clock.now()));
  EXPECT_EQ(h.tick(h.next_tick(), false, false, closed), HeartbeatStep::Stop);
  EXPECT_EQ(h.tick(h.next_tick(), true, false, out), HeartbeatStep::Stop);
}

// A long operation under the session guard holds the session record lock; the heartbeat of a
// live connection keeps ticking meanwhile and still drops a silent peer.
TEST(Heartbeat, KeepsTickingWhileAGuardedOperationHoldsTheSessionLock) {
  app::CollabState state;
  std::promise<void> locked, release;
  auto released = release.get_future().share();
  std::thread guarded([&] {
    auto r = commands::with_session_guard<int>(state, [&]() -> Result<int> {
      locked.set_value();
      released.wait();
      return 1;
    });
    EXPECT_TRUE(r.ok());
  });
  locked.get_future().wait();
  ASSERT_FALSE(state.mutex.try_lock());  // the guard holds it
  testing::ManualClock clock;
  auto seen = std::make_shared<LastSeen>(clock.now());
  OutboundQueue out;
  auto heartbeat = std::async(std::launch::async, [&] { return run_heartbeat(clock, *seen, seen, out); });
  ASSERT_EQ(heartbeat.wait_for(60s), std::future_status::ready) << "the heartbeat waited on the session lock";
  auto [pings, stopped] = heartbeat.get();
  EXPECT_EQ(pings.size(), 3u);
  EXPECT_EQ(stopped, 40);
  release.set_value();
  guarded.join();
}

}  // namespace
}  // namespace sorvel::collab
