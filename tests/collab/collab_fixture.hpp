// A host session with sinks that keep what they are given, and the events it emitted.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

#include "src/collab/client/frame_codec.hpp"
#include "src/collab/server/host_handshake.hpp"
#include "src/collab/server/host_session.hpp"

namespace sorvel::collab::testing {

// One mutex guards both the frames and the closed flag, so a session's thread can write while a
// test reads through messages(). The fields are public, and a test that reads them directly must
// take the lock itself.
class RecordingSink : public GuestSink {
 public:
  void send(std::string frame) override {
    std::lock_guard lock(mutex);
    frames.push_back(std::move(frame));
  }
  // Only the flag changes: a frame sent after the close is still recorded, so a test can notice
  // it.
  void close() override {
    std::lock_guard lock(mutex);
    closed = true;
  }
  std::vector<WireMsg> messages() {
    std::lock_guard lock(mutex);
    std::vector<WireMsg> out;
    // A frame that does not decode makes std::get throw, so it ends the test instead of being left
    // out of the list.
    for (const auto& f : frames) out.push_back(std::get<WireMsg>(decode_wire_frame(f)));
    return out;
  }
  std::mutex mutex;
  std::vector<std::string> frames;
  bool closed = false;
};

class ManualClock {
 public:
  SteadyTime now() const {
    std::lock_guard lock(mutex_);
    return now_;
  }
  void advance(std::chrono::milliseconds d) {
    std::lock_guard lock(mutex_);
    now_ += d;
  }
  // The function returned keeps a bare pointer to this object, so the clock must outlive whatever
  // reads the time through it.
  Clock clock() {
    return [this] { return now(); };
  }

 private:
  mutable std::mutex mutex_;
  SteadyTime now_ = SteadyTime{} + std::chrono::hours(1);
};

// The host's front end reacting to events: an event is only handed over, and what the front end
// does about it (a send, say) runs later on a thread of its own, in the order the events came.
class FrontEnd {
 public:
  FrontEnd() : thread_([this] { run(); }) {}
  // Actions still queued are run before the thread ends, because run() returns only once the queue
  // is empty.
  ~FrontEnd() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }
  void post(std::function<void()> action) {
    {
      std::lock_guard lock(mutex_);
      actions_.push_back(std::move(action));
    }
    changed_.notify_all();
  }
  // Returns once every action posted so far has run.
  void drain() {
    // Must not be called from inside an action: running_ stays true until that action returns, so
    // the wait would never end.
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return actions_.empty() && !running_; });
  }

 private:
  void run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return stopping_ || !actions_.empty(); });
      if (actions_.empty()) return;
      auto action = std::move(actions_.front());
      actions_.pop_front();
      running_ = true;
      // The lock is released while the action runs, so an action may itself post another.
      lock.unlock();
      action();
      lock.lock();
      running_ = false;
      changed_.notify_all();
    }
  }
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> actions_;
  bool running_ = false;
  bool stopping_ = false;
  // Declared last because members are built in this order: run() starts at once and uses the
  // mutex, the queue and both flags.
  std::thread thread_;
};

struct Event {
  std::string name;
  json::Value payload;
};

struct HostFixture {
  // A held code check moves the manual clock on instead of sleeping, and is summed.
  HostFixture() {
    attempts.set_hold([this](const HostHub&, std::chrono::milliseconds d) {
      held += d;
      clock.advance(d);
    });
  }

  // The clock, the event fields and the attempts come before the session, whose initializer reads
  // the clock and whose callback uses the event fields.
  ManualClock clock;
  std::chrono::milliseconds held{0};
  std::mutex events_mutex;
  std::vector<Event> events;
  std::function<void(std::string_view, const json::Value&)> on_event;
  CodeAttempts attempts;
  std::shared_ptr<HostHub> session = new_host_session(
      "ABCD2345", "Hana", "The Book",
      [this](std::string_view name, json::Value payload) {
        // Called before the event is stored and without the lock, so on_event may call count(),
        // which does not include this event yet.
        if (on_event) on_event(name, payload);
        std::lock_guard lock(events_mutex);
        events.push_back({std::string(name), std::move(payload)});
      },
      clock.clock());

  static std::string frame(const WireBody& body, std::optional<std::uint64_t> op_seq = std::nullopt) {
    WireMsg m;
    m.op_seq = op_seq;
    m.body = body;
    return std::get<std::string>(encode_wire_frame(m, false));
  }

  // The default code differs from the session's in case and by a trailing space, and the name is
  // padded too.
  HandshakeOutcome hello(const std::shared_ptr<RecordingSink>& sink, std::string code = "abcd2345 ",
                         std::vector<std::string> accepts = own_capabilities(),
                         std::string peer = "10.0.0.9") {
    return host_connection_handshake(*session, attempts, peer, frame(hello_body(code, " Guest ", accepts)),
                                     sink);
  }

  std::size_t count(std::string_view name) {
    std::lock_guard lock(events_mutex);
    std::size_t n = 0;
    for (const auto& e : events) n += e.name == name;
    return n;
  }
};

// Empty when no HelloOk has arrived. The first HelloOk must carry a token, as it is read
// unchecked.
inline std::string token_of(RecordingSink& sink) {
  for (const auto& m : sink.messages())
    if (m.body.kind == WireKind::HelloOk) return *m.body.offered_token;
  return {};
}

}  // namespace sorvel::collab::testing
