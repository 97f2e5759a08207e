#include "src/collab/server/connection_watch.hpp"

namespace sorvel::collab {

void LastSeen::touch(SteadyTime now) {
  std::lock_guard lock(mutex_);
  time_ = now;
}

SteadyTime LastSeen::get() const {
  std::lock_guard lock(mutex_);
  return time_;
}

void OutboundQueue::push(OutboundItem item) {
  {
    std::lock_guard lock(mutex_);
    if (closed_) return;
    items_.push_back(std::move(item));
  }
  ready_.notify_one();
}

void OutboundQueue::close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  ready_.notify_all();
}

bool OutboundQueue::closed() const {
  std::lock_guard lock(mutex_);
  return closed_;
}

std::optional<OutboundItem> OutboundQueue::pop() {
  std::unique_lock lock(mutex_);
  ready_.wait(lock, [&] { return closed_ || !items_.empty(); });
  if (items_.empty()) return std::nullopt;
  OutboundItem item = std::move(items_.front());
  items_.pop_front();
  return item;
}

std::optional<OutboundItem> OutboundQueue::try_pop() {
  std::lock_guard lock(mutex_);
  if (items_.empty()) return std::nullopt;
  OutboundItem item = std::move(items_.front());
  items_.pop_front();
  return item;
}

void OutboundQueue::discard() {
  std::deque<OutboundItem> dropped;
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    dropped.swap(items_);
  }
  ready_.notify_all();
}

void OutboundQueue::discard_counted(const QueuedBytes& of) {
  std::deque<OutboundItem> dropped;
  std::lock_guard lock(mutex_);
  std::deque<OutboundItem> kept;
  for (auto& item : items_) (item.counted.of() == &of ? dropped : kept).push_back(std::move(item));
  items_.swap(kept);
}

std::size_t OutboundQueue::size() const {
  std::lock_guard lock(mutex_);
  return items_.size();
}

ConnectionHeartbeat::ConnectionHeartbeat(std::chrono::milliseconds timeout, SteadyTime start,
                                         std::shared_ptr<LastSeen> last_seen)
    : timeout_(timeout),
      period_(timeout / 3),
      next_tick_(start + timeout / 3),
      last_seen_(std::move(last_seen)) {}

HeartbeatStep ConnectionHeartbeat::tick(SteadyTime now, bool reader_done, bool writer_done,
                                        OutboundQueue& outbound) {
  next_tick_ += period_;
  if (reader_done || writer_done) return HeartbeatStep::Stop;
  if (now - last_seen_->get() > timeout_) return HeartbeatStep::Stop;
  if (outbound.closed()) return HeartbeatStep::Stop;
  outbound.push({OutboundItem::Kind::Ping, {}});
  return HeartbeatStep::Ping;
}

}  // namespace sorvel::collab
