#include "src/collab/net/relay_host.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <utility>

#include "src/collab/relay/relay_address.hpp"
#include "src/collab/relay/relay_messages.hpp"

namespace sorvel::collab {

// A guest whose link the host has closed, with the incoming queue of that connection: a later
// connection under the same id is not the one that was closed.
struct GoneGuest {
  std::string id;
  std::shared_ptr<InboundQueue> queue;
};

// The relay task's two channels from the guest links, and what else wakes it: the relay
// connection's incoming queue and the session's end. Guest links never touch the relay
// connection; only the task forwards to it.
class RelayChannels {
 public:
  // The to-relay channel; false, and the text dropped, once the channel has ended.
  bool send_to_relay(OutboundItem text) {
    {
      std::lock_guard lock(mutex_);
      if (to_relay_ended_) return false;
      to_relay_.push_back(std::move(text));
    }
    changed_.notify_all();
    return true;
  }
  // The gone channel: a guest whose link the host has closed.
  void send_gone(GoneGuest guest) {
    {
      std::lock_guard lock(mutex_);
      gone_.push_back(std::move(guest));
    }
    changed_.notify_all();
  }
  // Something the task waits on besides the two channels has changed.
  void wake() {
    {
      std::lock_guard lock(mutex_);
      woken_ = true;
    }
    changed_.notify_all();
  }
  // One waiting item of each channel, without waiting.
  std::pair<std::optional<OutboundItem>, std::optional<GoneGuest>> take() {
    std::lock_guard lock(mutex_);
    std::optional<OutboundItem> text;
    std::optional<GoneGuest> gone;
    if (!to_relay_.empty()) {
      text.emplace(std::move(to_relay_.front()));
      to_relay_.pop_front();
    }
    if (!gone_.empty()) {
      gone = std::move(gone_.front());
      gone_.pop_front();
    }
    return {std::move(text), std::move(gone)};
  }
  // Until a channel holds something or a wake-up came since the last wait.
  void wait() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return woken_ || !to_relay_.empty() || !gone_.empty(); });
    woken_ = false;
  }
  // Ends the to-relay channel and gives back, in order, what was still waiting on it.
  std::deque<OutboundItem> end_to_relay() {
    std::lock_guard lock(mutex_);
    to_relay_ended_ = true;
    return std::exchange(to_relay_, {});
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<OutboundItem> to_relay_;
  std::deque<GoneGuest> gone_;
  bool to_relay_ended_ = false;
  bool woken_ = false;
};

namespace {

class RelayGuestLink : public GuestSink {
 public:
  RelayGuestLink(std::string id, std::shared_ptr<InboundQueue> inbound,
                 std::shared_ptr<RelayChannels> channels, std::uint64_t limit)
      : id_(std::move(id)), inbound_(std::move(inbound)), channels_(std::move(channels)), limit_(limit) {}
  void send(std::string frame) override {
    if (overflowed_) return;
    RelayMsg msg;
    msg.kind = RelayKind::ToGuest;
    msg.guest_id = id_;
    msg.frame = std::move(frame);
    std::string text = write_relay_msg(msg);
    const std::uint64_t n = text.size();
    if (!queued_->try_add(n, limit_)) {
      // The relay connection is shared: this guest's frames leave it, and the guest the session.
      overflowed_ = true;
      queued_->drop();
      close();
      return;
    }
    (void)channels_->send_to_relay({OutboundItem::Kind::Frame, std::move(text), QueuedShare(queued_, n)});
  }
  void close() override {
    if (closed_.exchange(true)) return;  // the relay is asked once to drop a guest
    RelayMsg msg;
    msg.kind = RelayKind::DropGuest;
    msg.guest_id = id_;
    (void)channels_->send_to_relay({OutboundItem::Kind::Frame, write_relay_msg(msg)});
    channels_->send_gone({id_, inbound_});
  }
  std::uint64_t queued_bytes() const override { return queued_->bytes(); }
  bool overflowed() const override { return overflowed_; }

 private:
  std::string id_;
  std::shared_ptr<InboundQueue> inbound_;
  std::shared_ptr<RelayChannels> channels_;
  std::uint64_t limit_;
  std::shared_ptr<QueuedBytes> queued_ = std::make_shared<QueuedBytes>();
  std::atomic<bool> closed_{false}, overflowed_{false};
};

}  // namespace

CollabResult<RelayRoom> open_relay_room(NetRuntime& runtime, std::string_view relay_address,
                                        const std::string& token, const std::string& host_name,
                                        const std::string& book_title, ConnectionOptions options,
                                        std::optional<SteadyTime> latest) {
  const CollabError unavailable = CollabError::of(CollabErrorKind::RelayUnavailable);
  auto checked = check_relay_address(relay_address);
  if (!checked) return unavailable;
  const RelayEndpoint* endpoint = &*checked;
  // Each frame reaches the host inside a relay message as an escaped string, which can take up
  // to twice the frame's own size.
  options.message_limit = kRelayHostMessageLimit;
  WsAddress address{endpoint->secure, endpoint->host, endpoint->port, endpoint->path};
  std::chrono::milliseconds connect_limit = kRelayConnectLimit;
  if (latest) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*latest - options.clock());
    if (left <= std::chrono::milliseconds::zero()) return unavailable;
    connect_limit = std::min(connect_limit, left);
  }
  auto opened = connect_ws(runtime.io(), address, connect_limit, options);
  auto* connection = std::get_if<std::shared_ptr<GuestConnection>>(&opened);
  if (!connection) return unavailable;
  return request_relay_room(*connection, token, host_name, book_title, options, latest);
}

CollabResult<RelayRoom> request_relay_room(std::shared_ptr<GuestConnection> relay, const std::string& token,
                                           const std::string& host_name, const std::string& book_title,
                                           const ConnectionOptions& options,
                                           std::optional<SteadyTime> latest) {
  RelayMsg open;
  open.kind = RelayKind::OpenRoom;
  open.token = token;
  open.name = host_name;
  open.book_title = book_title;
  relay->send(write_relay_msg(open));
  // However long the connection took, the relay has its full wait from the request on.
  SteadyTime until = options.clock() + kRoomAnswerWait;
  if (latest) until = std::min(until, *latest);
  // The room request that never reached the socket is a failure to send, not the relay's silence.
  auto failed = [&] {
    relay->abort();
    return CollabError::of(relay->frames_written() == 0 ? CollabErrorKind::Unreachable
                                                        : CollabErrorKind::RelayUnavailable);
  };
  std::string answer;
  for (;;) {
    auto status = relay->inbound().pop(answer, std::chrono::steady_clock::now() + options.clock_poll);
    if (status == InboundQueue::Status::Frame) break;
    if (status == InboundQueue::Status::Ended || options.clock() >= until) return failed();
  }
  auto msg = parse_relay_msg(answer);
  if (!msg || msg->kind != RelayKind::RoomOpen) {
    relay->abort();
    if (auto refused = relay_room_error(answer)) return CollabError::of(*refused);
    return CollabError::of(CollabErrorKind::RelayUnavailable);
  }
  // Whatever the relay sent right behind the opening (a refusal of the room above all) goes to the
  // relay loop before the author is given an invitation. All of it is here once the relay has
  // answered the ping. A connection that ends before the answer opened no room: the start fails
  // rather than hand out an invitation to a session that is already over.
  const std::uint64_t mark = relay->ask_pong();
  bool settled = false;
  for (;;) {
    settled = relay->await_pong(mark, std::chrono::steady_clock::now() + options.clock_poll);
    if (settled || relay->reads_done() || options.clock() >= until) break;
  }
  RelayRoom room{msg->code, relay, {}};
  std::string next;
  while (relay->inbound().try_pop(next) == InboundQueue::Status::Frame)
    room.received.push_back(std::move(next));
  if (settled) return room;
  relay->abort();
  for (const std::string& text : room.received)
    if (auto refused = relay_room_error(text)) return CollabError::of(*refused);
  return failed();
}

RelayHost::RelayHost(std::shared_ptr<HostServer> server, std::shared_ptr<GuestConnection> relay,
                     std::vector<std::string> received)
    : server_(std::move(server)),
      relay_(std::move(relay)),
      received_(std::move(received)),
      channels_(std::make_shared<RelayChannels>()) {}

void RelayHost::start() {
  task_ = std::thread([self = shared_from_this()] { self->run_relay_host(); });
}

void RelayHost::run_relay_host() {
  HostHub& hub = *server_->session();
  std::map<std::string, std::shared_ptr<InboundQueue>> guests;
  // The task sleeps until one of its sources has something: the relay's texts, the two channels
  // of the guest links, or the session's end.
  relay_->inbound().set_notify([channels = channels_] { channels->wake(); });
  hub.on_ended([channels = channels_] { channels->wake(); });
  auto remove = [&guests](const std::string& id, const InboundQueue* only = nullptr) {
    if (auto it = guests.find(id); it != guests.end() && (!only || it->second.get() == only)) {
      it->second->finish();  // what is already queued is still read
      guests.erase(it);
    }
  };
  // False for the relay's refusal of the room, which ends the loop.
  auto take = [&](const std::string& text) {
    auto msg = parse_relay_msg(text);
    if (msg && msg->kind == RelayKind::RoomErr) {
      std::lock_guard lock(settled_mutex_);
      refusal_ = relay_refusal_kind(msg->reason);
      return false;
    }
    if (msg && msg->kind == RelayKind::GuestArrived) {
      // A second arrival under the same id ends the older connection's incoming frames.
      if (auto old = guests.find(msg->guest_id); old != guests.end()) old->second->finish();
      auto inbound = std::make_shared<InboundQueue>();
      guests[msg->guest_id] = inbound;
      server_->serve(
          inbound, "relay:" + msg->guest_id,
          std::make_shared<RelayGuestLink>(msg->guest_id, inbound, channels_, server_->guest_queue_limit()));
    } else if (msg && msg->kind == RelayKind::FromGuest) {
      if (auto it = guests.find(msg->guest_id); it != guests.end()) it->second->push(std::move(msg->frame));
    } else if (msg && msg->kind == RelayKind::GuestGone) {
      remove(msg->guest_id);
    }
    return true;
  };
  bool refused = !std::all_of(received_.begin(), received_.end(), take);
  received_.clear();
  if (!refused) tell_settled();
  while (!refused) {
    if (hub.ended()) break;
    bool busy = false;
    std::string text;
    const auto status = relay_->inbound().try_pop(text);
    if (status == InboundQueue::Status::Ended) break;
    if (status == InboundQueue::Status::Frame) {
      busy = true;
      if (!take(text)) break;
    }
    auto [to_relay, gone] = channels_->take();
    if (to_relay) {
      busy = true;
      relay_->send(std::move(to_relay->frame), std::move(to_relay->counted));
    }
    if (gone) {
      busy = true;
      // Only the connection that was closed: a newer one under the same id keeps its frames.
      remove(gone->id, gone->queue.get());
    }
    if (!busy) channels_->wait();
  }
  relay_->inbound().set_notify(nullptr);
  relay_->inbound().drop_receiver();
  // The host ended the session: the guests' ended frames and dropGuest notices reach the relay
  // before the close. Otherwise nothing more is forwarded, since the connection is closing.
  auto waiting = channels_->end_to_relay();
  if (hub.ended())
    for (auto& item : waiting) relay_->send(std::move(item.frame), std::move(item.counted));
  relay_->close();
  if (!hub.ended()) end_host_hub_by_itself(hub);
  tell_settled();
  for (auto& [id, inbound] : guests) inbound->finish();
}

void RelayHost::tell_settled() {
  {
    std::lock_guard lock(settled_mutex_);
    settled_ = true;
  }
  settled_changed_.notify_all();
}

void RelayHost::await_settled() {
  std::unique_lock lock(settled_mutex_);
  settled_changed_.wait(lock, [&] { return settled_; });
}

std::optional<CollabErrorKind> RelayHost::refusal() {
  std::lock_guard lock(settled_mutex_);
  return refusal_;
}

std::shared_ptr<RelayHost> spawn_relay_host(std::shared_ptr<HostServer> server,
                                            std::shared_ptr<GuestConnection> relay,
                                            std::vector<std::string> received) {
  auto host = std::make_shared<RelayHost>(std::move(server), std::move(relay), std::move(received));
  host->start();
  return host;
}

void RelayHost::shut_down() {
  if (task_.joinable() && task_.get_id() != std::this_thread::get_id()) task_.join();
  server_->shut_down();
}

}  // namespace sorvel::collab
