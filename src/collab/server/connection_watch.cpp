/*
 * Carries outgoing items from many sending threads to one writer, and decides at each tick whether
 * a connection goes on. The queue is a linked list whose first node is a spent stub: push links
 * behind the tail, try_pop moves the head on, and a signal counter wakes a reader sleeping in pop.
 * The heartbeat puts its pings into the same queue and reads the shared LastSeen.
 */
#include "src/collab/server/connection_watch.hpp"

#include <utility>

namespace sorvel::collab {

void LastSeen::touch(SteadyTime now) {
  std::lock_guard lock(mutex_);
  time_ = now;
}

SteadyTime LastSeen::get() const {
  std::lock_guard lock(mutex_);
  return time_;
}

OutboundQueue::OutboundQueue() : head_(new Node), tail_(head_) {}

OutboundQueue::~OutboundQueue() {
  while (head_) delete std::exchange(head_, head_->next.load());
}

void OutboundQueue::signal() {
  signals_.fetch_add(1);
  signals_.notify_all();
}

void OutboundQueue::push(OutboundItem item) {
  if (closed_.load()) return;
  auto* node = new Node;
  node->item.emplace(std::move(item));
  // Counted before the node is linked, so the reader's subtraction cannot come first and wrap the
  // size below zero.
  size_.fetch_add(1);
  // The exchange fixes the item's place; the reading side sees it once the link is stored.
  Node* prev = tail_.exchange(node);
  prev->next.store(node);
  signal();
}

void OutboundQueue::close() {
  closed_.store(true);
  signal();
}

bool OutboundQueue::closed() const { return closed_.load(); }

bool OutboundQueue::ready() const { return head_->next.load() != nullptr || closed_.load(); }

std::optional<OutboundItem> OutboundQueue::try_pop() {
  for (;;) {
    Node* next = head_->next.load();
    if (!next) return std::nullopt;
    OutboundItem item = std::move(*next->item);
    next->item.reset();
    // The node just emptied becomes the new stub, and the old stub is freed.
    delete std::exchange(head_, next);
    size_.fetch_sub(1);
    const QueuedBytes* of = item.counted.of();
    // An item of a dropped guest is let go here, and its share with it, and the search goes on.
    if (of && of->dropped()) continue;
    return item;
  }
}

std::optional<OutboundItem> OutboundQueue::pop() {
  for (;;) {
    // Read before looking for an item: a push after this point changes the counter, so the wait
    // below returns at once instead of missing it.
    const std::uint32_t seen = signals_.load();
    if (auto item = try_pop()) return item;
    // An item may have been linked between the failed look and the close, so one more look is
    // needed.
    if (closed_.load()) return try_pop();
    signals_.wait(seen);
  }
}

void OutboundQueue::discard() {
  closed_.store(true);
  while (try_pop()) {
  }
  signal();
}

void OutboundQueue::discard_counted(QueuedBytes& of) { of.drop(); }

std::size_t OutboundQueue::size() const { return size_.load(); }

ConnectionHeartbeat::ConnectionHeartbeat(std::chrono::milliseconds timeout, SteadyTime start,
                                         std::shared_ptr<LastSeen> last_seen)
    : timeout_(timeout),
      period_(timeout / 3),
      next_tick_(start + timeout / 3),
      last_seen_(std::move(last_seen)) {}

HeartbeatStep ConnectionHeartbeat::tick(SteadyTime now, bool reader_done, bool writer_done,
                                        OutboundQueue& outbound) {
  // Counted from the planned tick, not from now, so late ticks do not add up.
  next_tick_ += period_;
  if (reader_done || writer_done) return HeartbeatStep::Stop;
  // With a 30 s time-out and silence from the start, the tick at 30 s still pings, and the one at
  // 40 s stops.
  if (now - last_seen_->get() > timeout_) return HeartbeatStep::Stop;
  if (outbound.closed()) return HeartbeatStep::Stop;
  outbound.push({OutboundItem::Kind::Ping, {}});
  return HeartbeatStep::Ping;
}

}  // namespace sorvel::collab
