#include "src/collab/net/guest_client.hpp"

#include <limits>

#include "src/collab/client/frame_codec.hpp"
#include "src/collab/relay/relay_address.hpp"
#include "src/collab/relay/relay_messages.hpp"
#include "src/collab/server/invitations.hpp"

namespace sorvel::collab {

namespace {

std::string unsequenced_frame(const WireBody& body) {
  WireMsg msg;
  msg.body = body;
  auto encoded = encode_wire_frame(msg, false);
  if (auto* frame = std::get_if<std::string>(&encoded)) return *frame;
  return {};
}

json::Value object(json::Object o) { return json::Value(std::move(o)); }

InboundQueue::Status wait_first(WsConnection& c, std::string& out, std::chrono::milliseconds wait) {
  return c.inbound().pop(out, std::chrono::steady_clock::now() + wait);
}

}  // namespace

std::chrono::milliseconds reconnect_backoff(std::uint32_t attempt) {
  switch (attempt) {
    case 1:
      return std::chrono::seconds(1);
    case 2:
      return std::chrono::seconds(2);
    case 3:
      return std::chrono::seconds(4);
    case 4:
      return std::chrono::seconds(8);
    default:
      return std::chrono::seconds(15);
  }
}

CollabResult<SessionEndpoint> local_endpoint(std::string_view host, std::uint16_t port, std::string code,
                                             std::string name) {
  if (!is_valid_session_host(host))
    return CollabError::unreadable("the session's host is not a host name or an address");
  SessionEndpoint endpoint;
  endpoint.address.host = std::string(host);
  if (endpoint.address.host.starts_with("["))
    endpoint.address.host = endpoint.address.host.substr(1, endpoint.address.host.size() - 2);
  endpoint.address.port = std::to_string(port);
  endpoint.code = std::move(code);
  endpoint.name = std::move(name);
  return endpoint;
}

CollabResult<SessionEndpoint> relay_endpoint(std::string_view relay_address, std::string code,
                                             std::string name) {
  auto checked = check_relay_address(relay_address);
  if (!checked) return CollabError::of(CollabErrorKind::Unreachable);
  const RelayEndpoint* relay = &*checked;
  SessionEndpoint endpoint;
  endpoint.address = WsAddress{relay->secure, relay->host, relay->port, relay->path};
  endpoint.relay = true;
  endpoint.code = std::move(code);
  endpoint.name = std::move(name);
  return endpoint;
}

CollabResult<std::shared_ptr<WsConnection>> connect_to_session(NetRuntime& runtime,
                                                               const SessionEndpoint& endpoint,
                                                               const ConnectionOptions& options) {
  auto opened = connect_ws(runtime.io(), endpoint.address, endpoint.connect_deadline, options);
  auto* c = std::get_if<std::shared_ptr<WsConnection>>(&opened);
  if (!c || !endpoint.relay) return opened;
  RelayMsg join;
  join.kind = RelayKind::JoinRoom;
  join.code = endpoint.code;
  join.name = endpoint.name;
  (*c)->send(write_relay_msg(join));
  return opened;
}

CollabResult<std::shared_ptr<GuestClient>> join_session(NetRuntime& runtime, SessionEndpoint endpoint,
                                                        GuestOptions options, EventEmitter events) {
  auto opened = connect_to_session(runtime, endpoint, options.connection);
  if (auto* e = std::get_if<CollabError>(&opened)) return *e;
  auto connection = std::get<std::shared_ptr<WsConnection>>(opened);
  connection->send(unsequenced_frame(hello_body(endpoint.code, endpoint.name, own_capabilities())));
  std::string first;
  auto refuse = [&](CollabError e) -> CollabResult<std::shared_ptr<GuestClient>> {
    connection->abort();
    return e;
  };
  if (wait_first(*connection, first, options.answer_wait) != InboundQueue::Status::Frame)
    return refuse(CollabError::of(CollabErrorKind::Unreachable));
  if (auto kind = relay_room_error(first)) return refuse(CollabError::of(*kind));
  auto decoded = decode_wire_frame(first);
  if (auto* e = std::get_if<CollabError>(&decoded)) return refuse(*e);
  const WireBody& body = std::get<WireMsg>(decoded).body;
  if (body.kind == WireKind::HelloErr) {
    if (body.reason == "full") return refuse(CollabError::of(CollabErrorKind::SessionFull));
    if (body.reason == "ended") return refuse(CollabError::of(CollabErrorKind::SessionEnded));
    if (body.reason == "wrongCode") return refuse(CollabError::of(CollabErrorKind::InviteMismatch));
    return refuse(CollabError::unreadable("the host refused the invitation (" + body.reason + ")"));
  }
  if (body.kind != WireKind::HelloOk) return refuse(CollabError::unreadable("the host answered out of turn"));

  std::shared_ptr<GuestClient> client(new GuestClient());
  client->runtime_ = &runtime;
  client->endpoint_ = std::move(endpoint);
  client->options_ = std::move(options);
  if (!client->options_.backoff) client->options_.backoff = reconnect_backoff;
  client->events_ = std::move(events);
  client->gz_ = lists_capability(body.accepts, kCapabilityGzip);
  client->op_ack_ = lists_capability(body.accepts, kCapabilityOpAck);
  client->joined_ = {body.self_id, body.host_name, body.book_title};
  client->resume_token_ = body.offered_token;
  client->connection_ = connection;
  std::weak_ptr<GuestClient> weak = client;
  connection->inbound().set_notify([weak] {
    if (auto c = weak.lock()) c->wake();
  });
  client->loop_ = std::thread([client] { client->run(); });
  return client;
}

GuestClient::~GuestClient() {
  if (loop_.joinable()) loop_.detach();
}

std::vector<Participant> GuestClient::participants() {
  std::lock_guard lock(participants_mutex_);
  return participants_;
}

std::string GuestClient::self_id() {
  std::lock_guard lock(mutex_);
  return joined_.self_id;
}

bool GuestClient::push_frame(std::string frame) {
  {
    std::lock_guard lock(mutex_);
    if (outgoing_closed_) return false;
    outgoing_.push_back({OutboundItem::Kind::Frame, std::move(frame)});
    ++wakeups_;
  }
  changed_.notify_all();
  return true;
}

void GuestClient::wake() {
  {
    std::lock_guard lock(mutex_);
    ++wakeups_;
  }
  changed_.notify_all();
}

CollabResult<std::monostate> GuestClient::send_op(const json::Value& payload) {
  GuestOpSender sender{gz_, op_ack_, &pending_,
                       [this](std::string frame) { return push_frame(std::move(frame)); }};
  return send_guest_op(sender, payload);
}

void GuestClient::close_session() {
  {
    std::lock_guard lock(mutex_);
    if (!outgoing_closed_) {
      outgoing_.push_back({OutboundItem::Kind::Frame, unsequenced_frame(bye_body())});
      outgoing_.push_back({OutboundItem::Kind::Close, {}});
    }
    outgoing_closed_ = true;
    stopped_ = true;
    ++wakeups_;
  }
  changed_.notify_all();
}

void GuestClient::join() {
  if (loop_.joinable() && loop_.get_id() != std::this_thread::get_id()) loop_.join();
}

void GuestClient::cut_connection() {
  std::shared_ptr<WsConnection> c;
  {
    std::lock_guard lock(mutex_);
    c = connection_;
  }
  if (c) c->abort();
}

void GuestClient::run() {
  std::uint64_t seen = 0;
  for (;;) {
    std::deque<OutboundItem> items;
    std::shared_ptr<WsConnection> connection;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return wakeups_ != seen || !outgoing_.empty(); });
      seen = wakeups_;
      items.swap(outgoing_);
      connection = connection_;
    }
    bool lost = false;
    for (auto& item : items) {
      if (item.kind == OutboundItem::Kind::Close) {
        connection->close();
        return;
      }
      if (item.kind != OutboundItem::Kind::Frame) continue;
      if (connection->outbound().closed())
        lost = true;
      else
        connection->send(std::move(item.frame));
    }
    std::string frame;
    while (!lost) {
      auto status = connection->inbound().try_pop(frame);
      if (status == InboundQueue::Status::TimedOut) break;
      if (status == InboundQueue::Status::Ended) {
        lost = true;
        break;
      }
      Loop step = handle_frame(frame);
      if (step == Loop::End) return;
      if (step == Loop::Lost) lost = true;
    }
    if (!lost) continue;
    connection->abort();
    {
      std::lock_guard lock(mutex_);
      if (stopped_) return;
    }
    if (!resume_token_) {
      report_closed("lost");
      return;
    }
    if (!reconnect()) return;
  }
}

GuestClient::Loop GuestClient::handle_frame(const std::string& frame) {
  auto decoded = decode_wire_frame(frame);
  auto* msg = std::get_if<WireMsg>(&decoded);
  if (!msg) return Loop::Continue;
  if (msg->body.kind == WireKind::OpAck) {
    apply_op_ack(pending_, msg->body.ack_seq);
    if (options_.on_ack) options_.on_ack(msg->body.ack_seq);
    return Loop::Continue;
  }
  if (msg->seq) {
    if (*msg->seq <= last_seq_) return Loop::Continue;
    if (*msg->seq != last_seq_ + 1) return Loop::Lost;
    last_seq_ = *msg->seq;
  }
  if (msg->body.kind == WireKind::Presence) {
    std::lock_guard lock(participants_mutex_);
    participants_ = msg->body.participants;
  }
  if (msg->body.kind == WireKind::Ended) {
    report_closed("ended");
    return Loop::End;
  }
  events_("collab-session-event", wire_msg_to_value(*msg));
  return Loop::Continue;
}

void GuestClient::report_closed(std::string_view reason) {
  json::Array payloads;
  {
    std::lock_guard lock(pending_.mutex);
    pending_.closed = true;
    for (const auto& entry : pending_.entries) {
      auto decoded = decode_wire_frame(entry.frame);
      if (auto* m = std::get_if<WireMsg>(&decoded)) payloads.push_back(m->body.payload);
    }
  }
  {
    std::lock_guard lock(mutex_);
    outgoing_closed_ = true;
  }
  events_("collab-session-closed", object({{"reason", json::Value(std::string(reason))},
                                           {"pendingOps", json::Value(std::move(payloads))}}));
}

bool GuestClient::reconnect() {
  std::string token = *resume_token_;
  std::uint64_t last = last_seq_;
  auto stopped = [this] {
    std::lock_guard lock(mutex_);
    return stopped_;
  };
  for (std::uint32_t n = 1;; n = n == std::numeric_limits<std::uint32_t>::max() ? n : n + 1) {
    events_("collab-session-resuming", object({{"attempt", json::Value(static_cast<std::int64_t>(n))}}));
    {
      std::unique_lock lock(mutex_);
      if (changed_.wait_for(lock, options_.backoff(n), [this] { return stopped_; })) return false;
    }
    auto opened = connect_to_session(*runtime_, endpoint_, options_.connection);
    auto* cp = std::get_if<std::shared_ptr<WsConnection>>(&opened);
    if (!cp) continue;
    auto c = *cp;
    if (stopped()) {
      c->abort();
      return false;
    }
    c->send(unsequenced_frame(resume_body(endpoint_.code, token, last)));
    std::string first;
    if (wait_first(*c, first, options_.answer_wait) != InboundQueue::Status::Frame) {
      c->abort();
      continue;
    }
    if (auto kind = relay_room_error(first)) {
      c->abort();
      if (*kind == CollabErrorKind::InviteMismatch || *kind == CollabErrorKind::SessionEnded) {
        report_closed("ended");
        return false;
      }
      continue;
    }
    auto decoded = decode_wire_frame(first);
    auto* msg = std::get_if<WireMsg>(&decoded);
    if (!msg) {
      c->abort();
      continue;
    }
    std::weak_ptr<GuestClient> weak = shared_from_this();
    auto adopt = [&](std::shared_ptr<WsConnection> fresh) {
      fresh->inbound().set_notify([weak] {
        if (auto g = weak.lock()) g->wake();
      });
      std::lock_guard lock(mutex_);
      connection_ = fresh;
      ++wakeups_;
    };
    const WireBody& body = msg->body;
    if (body.kind == WireKind::ResumeOk) {
      adopt(c);
      {
        std::lock_guard lock(pending_.mutex);
        resend_pending_ops(pending_, [&](std::string frame) {
          c->send(std::move(frame));
          return true;
        });
      }
      events_("collab-session-resumed",
              object({{"replayed", json::Value(static_cast<std::int64_t>(body.replaying))},
                      {"fresh", json::Value(false)},
                      {"selfId", json::Value(self_id())}}));
      return true;
    }
    if (body.kind == WireKind::Ended || (body.kind == WireKind::ResumeErr && body.reason == "ended")) {
      c->abort();
      report_closed("ended");
      return false;
    }
    if (body.kind != WireKind::ResumeErr) {
      c->abort();
      continue;
    }
    c->send(unsequenced_frame(hello_body(endpoint_.code, endpoint_.name, own_capabilities())));
    if (wait_first(*c, first, options_.answer_wait) != InboundQueue::Status::Frame) {
      c->abort();
      continue;
    }
    decoded = decode_wire_frame(first);
    msg = std::get_if<WireMsg>(&decoded);
    if (!msg ||
        (msg->body.kind == WireKind::HelloErr && msg->body.reason != "wrongCode" &&
         msg->body.reason != "ended") ||
        (msg->body.kind != WireKind::HelloErr && msg->body.kind != WireKind::HelloOk)) {
      c->abort();
      continue;
    }
    if (msg->body.kind == WireKind::HelloErr) {
      c->abort();
      report_closed("ended");
      return false;
    }
    // A fresh start: the host no longer knows this guest.
    bool durable = false;
    {
      std::lock_guard lock(pending_.mutex);
      for (const auto& entry : pending_.entries) durable = durable || is_queued_operation_kind(entry.frame);
      if (!durable) {
        std::lock_guard channel(mutex_);
        if (outgoing_closed_) return false;
        outgoing_.clear();
        pending_.entries.clear();
        pending_.next_op_seq = 1;
        pending_.total_size = 0;
        pending_.closed = false;
        joined_ = {msg->body.self_id, msg->body.host_name, msg->body.book_title};
        resume_token_ = msg->body.offered_token;
        last_seq_ = 0;
      }
    }
    if (durable) {
      c->send(unsequenced_frame(bye_body()));
      c->close();
      report_closed("unconfirmedEdits");
      return false;
    }
    adopt(c);
    events_("collab-session-resumed", object({{"replayed", json::Value(std::int64_t{0})},
                                              {"fresh", json::Value(true)},
                                              {"selfId", json::Value(self_id())}}));
    return true;
  }
}

}  // namespace sorvel::collab
