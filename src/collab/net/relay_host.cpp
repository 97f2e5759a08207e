#include "src/collab/net/relay_host.hpp"

#include <algorithm>
#include <atomic>
#include <map>

#include "src/collab/relay/relay_address.hpp"
#include "src/collab/relay/relay_messages.hpp"

namespace sorvel::collab {

namespace {

class RelayGuestLink : public GuestLink {
 public:
  RelayGuestLink(std::string id, std::shared_ptr<WsConnection> relay, std::shared_ptr<InboundQueue> inbound,
                 std::uint64_t limit)
      : id_(std::move(id)), relay_(std::move(relay)), inbound_(std::move(inbound)), limit_(limit) {}
  void send(std::string frame) override {
    if (overflowed_) return;
    RelayMsg msg;
    msg.kind = RelayKind::ToGuest;
    msg.guest_id = id_;
    msg.frame = std::move(frame);
    std::string text = encode_relay_message(msg);
    const std::uint64_t n = text.size();
    if (!queued_->try_add(n, limit_)) {
      // The relay connection is shared: this guest's frames leave it, and the guest the session.
      overflowed_ = true;
      relay_->outbound().discard_counted(*queued_);
      close();
      return;
    }
    relay_->send(std::move(text), QueuedShare(queued_, n));
  }
  void close() override {
    if (closed_.exchange(true)) return;  // the relay is asked once to drop a guest
    RelayMsg msg;
    msg.kind = RelayKind::DropGuest;
    msg.guest_id = id_;
    relay_->send(encode_relay_message(msg));
    // The host is done with this guest's connection: its incoming frames end here, whether or
    // not the relay later reports the guest gone.
    inbound_->finish();
  }
  std::uint64_t queued_bytes() const override { return queued_->bytes(); }
  bool overflowed() const override { return overflowed_; }

 private:
  std::string id_;
  std::shared_ptr<WsConnection> relay_;
  std::shared_ptr<InboundQueue> inbound_;
  std::uint64_t limit_;
  std::shared_ptr<QueuedBytes> queued_ = std::make_shared<QueuedBytes>();
  std::atomic<bool> closed_{false}, overflowed_{false};
};

}  // namespace

CollabResult<RelayRoom> open_relay_room(NetRuntime& runtime, std::string_view relay_address,
                                        const std::string& token, const std::string& host_name,
                                        const std::string& book_title, ConnectionOptions options,
                                        std::optional<SteadyTime> latest) {
  const CollabError unavailable = CollabError::of(CollabErrorKind::OnlineOpenFailed);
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
  auto* connection = std::get_if<std::shared_ptr<WsConnection>>(&opened);
  if (!connection) return unavailable;
  return request_relay_room(*connection, token, host_name, book_title, options, latest);
}

CollabResult<RelayRoom> request_relay_room(std::shared_ptr<WsConnection> relay, const std::string& token,
                                           const std::string& host_name, const std::string& book_title,
                                           const ConnectionOptions& options,
                                           std::optional<SteadyTime> latest) {
  RelayMsg open;
  open.kind = RelayKind::OpenRoom;
  open.token = token;
  open.name = host_name;
  open.book_title = book_title;
  relay->send(encode_relay_message(open));
  // However long the connection took, the relay has its full wait from the request on.
  SteadyTime until = options.clock() + kRoomAnswerWait;
  if (latest) until = std::min(until, *latest);
  auto failed = [&] {
    relay->abort();
    return CollabError::of(CollabErrorKind::OnlineOpenFailed);
  };
  std::string answer;
  for (;;) {
    auto status = relay->inbound().pop(answer, std::chrono::steady_clock::now() + options.clock_poll);
    if (status == InboundQueue::Status::Frame) break;
    if (status == InboundQueue::Status::Ended || options.clock() >= until) return failed();
  }
  auto msg = parse_relay_message(answer);
  if (msg && msg->kind == RelayKind::RoomOpen) return RelayRoom{msg->code, relay};
  relay->abort();
  if (auto refused = check_relay_refusal(answer)) return CollabError::of(*refused);
  return CollabError::of(CollabErrorKind::OnlineOpenFailed);
}

RelayHost::RelayHost(std::shared_ptr<HostServer> server, std::shared_ptr<WsConnection> relay)
    : server_(std::move(server)), relay_(std::move(relay)) {}

void RelayHost::start() {
  task_ = std::thread([self = shared_from_this()] { self->run_relay_host(); });
}

void RelayHost::run_relay_host() {
  HostHub& session = *server_->session();
  std::map<std::string, std::shared_ptr<InboundQueue>> guests;
  for (;;) {
    if (session.ended()) break;
    std::string text;
    auto status =
        relay_->inbound().pop(text, std::chrono::steady_clock::now() + std::chrono::milliseconds(200));
    if (status == InboundQueue::Status::TimedOut) continue;
    if (status == InboundQueue::Status::Ended) break;
    auto msg = parse_relay_message(text);
    if (!msg) continue;
    if (msg->kind == RelayKind::RoomErr) break;
    if (msg->kind == RelayKind::GuestArrived) {
      auto inbound = std::make_shared<InboundQueue>();
      if (auto old = guests.find(msg->guest_id); old != guests.end()) old->second->finish();
      guests[msg->guest_id] = inbound;
      server_->serve(
          inbound, "relay:" + msg->guest_id,
          std::make_shared<RelayGuestLink>(msg->guest_id, relay_, inbound, server_->guest_queue_limit()));
    } else if (msg->kind == RelayKind::FromGuest) {
      if (auto it = guests.find(msg->guest_id); it != guests.end()) it->second->push(std::move(msg->frame));
    } else if (msg->kind == RelayKind::GuestGone) {
      if (auto it = guests.find(msg->guest_id); it != guests.end()) {
        it->second->finish();
        guests.erase(it);
      }
    }
  }
  // Stopping the session queued the guests' ended frames and dropGuest notices before this.
  relay_->inbound().drop_receiver();
  relay_->close();
  if (!session.ended()) (void)stop_host_hub(session);
  for (auto& [id, inbound] : guests) inbound->finish();
}

std::shared_ptr<RelayHost> start_relay_host(std::shared_ptr<HostServer> server,
                                            std::shared_ptr<WsConnection> relay) {
  auto host = std::make_shared<RelayHost>(std::move(server), std::move(relay));
  host->start();
  return host;
}

void RelayHost::shut_down() {
  if (task_.joinable() && task_.get_id() != std::this_thread::get_id()) task_.join();
  server_->shut_down();
}

}  // namespace sorvel::collab
