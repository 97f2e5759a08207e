// The queues and the heartbeat of one collaboration connection. The heartbeat ticks every
// third of the idle time-out, queues a ping, and stops the connection once nothing has been
// received for longer than the time-out. It reads only the connection's own last-seen time,
// so no lock of the session or of the book can hold it up.
#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>

#include "src/collab/server/host_session.hpp"
#include "src/collab/server/queued_bytes.hpp"

namespace sorvel::collab {

inline constexpr std::chrono::seconds kIdleTimeout{30};

// The time something was last received, under its own small lock.
class LastSeen {
 public:
  explicit LastSeen(SteadyTime start) : time_(start) {}
  void touch(SteadyTime now);
  SteadyTime get() const;

 private:
  mutable std::mutex mutex_;
  SteadyTime time_;
};

struct OutboundItem {
  enum class Kind : std::uint8_t { Frame, Ping, Close };
  OutboundItem(Kind k, std::string f = {}, QueuedShare c = {})
      : kind(k), frame(std::move(f)), counted(std::move(c)) {}
  Kind kind;
  std::string frame;
  // A frame for a guest counts against that guest's bound until it is written or dropped.
  QueuedShare counted;
};

// Unbounded, and a sender takes no lock and never waits: any number of threads append, each
// with one exchange on the tail, and items leave in the order their exchanges happened. One
// reading side (the connection's writer) takes them out; pop, try_pop, ready and discard belong
// to it alone. Sending after close drops the item.
class OutboundQueue {
 public:
  OutboundQueue();
  ~OutboundQueue();
  OutboundQueue(const OutboundQueue&) = delete;
  OutboundQueue& operator=(const OutboundQueue&) = delete;
  void push(OutboundItem item);
  void close();
  bool closed() const;
  // Waits for the next item; nothing once the queue is closed and drained.
  std::optional<OutboundItem> pop();
  std::optional<OutboundItem> try_pop();
  // An item is waiting or the queue is closed: the reading side need not sleep.
  bool ready() const;
  std::size_t size() const;
  // Closes the queue and drops what it still holds: the connection will write nothing more.
  void discard();
  // Drops the items counted against one guest (a guest dropped from a shared connection): the
  // reading side lets them go as it reaches them, so no sender waits for it.
  void discard_counted(QueuedBytes& of);

 private:
  struct Node {
    std::atomic<Node*> next{nullptr};
    std::optional<OutboundItem> item;
  };
  void signal();
  Node* head_;               // the reading side's: the last item taken, or the first stub
  std::atomic<Node*> tail_;  // the senders': the last item appended
  std::atomic<bool> closed_{false};
  std::atomic<std::size_t> size_{0};
  // Bumped after every append and at close, for a reader that waits in pop.
  std::atomic<std::uint32_t> signals_{0};
};

enum class HeartbeatStep : std::uint8_t { Ping, Stop };

class ConnectionHeartbeat {
 public:
  ConnectionHeartbeat(std::chrono::milliseconds timeout, SteadyTime start,
                      std::shared_ptr<LastSeen> last_seen);
  SteadyTime next_tick() const { return next_tick_; }
  // One tick: stops when the reader or writer finished, the peer was silent too long, or the
  // queue closed; otherwise queues the ping marker and sets the next tick.
  HeartbeatStep tick(SteadyTime now, bool reader_done, bool writer_done, OutboundQueue& outbound);

 private:
  std::chrono::milliseconds timeout_;
  std::chrono::milliseconds period_;
  SteadyTime next_tick_;
  std::shared_ptr<LastSeen> last_seen_;
};

}  // namespace sorvel::collab
