/*
 * Joins a guest to a host and then keeps the session alive from one loop thread. A hello is
 * answered before that thread starts; afterwards the loop alternates between draining the outgoing
 * queue and reading incoming frames in sequence order. Callers on other threads reach it through
 * state under mutex_ and a wakeup counter. When the connection fails or a sequence number is
 * skipped, the loop itself runs the reconnection and then adopts the new connection or closes the
 * session. Where pending_.mutex and mutex_ are both needed, pending_.mutex is taken first.
 */
#include "src/collab/net/guest_client.hpp"

#include <limits>

#include "json/text.hpp"
#include "src/collab/client/frame_codec.hpp"
#include "src/collab/relay/relay_address.hpp"
#include "src/collab/relay/relay_messages.hpp"
#include "src/collab/server/invitations.hpp"

namespace sorvel::collab {

namespace {

// Failure to encode comes back as an empty string, which shutdown_guest_client uses to leave the
// bye out.
std::string unsequenced_frame(const WireBody& body) {
  WireMsg msg;
  msg.body = body;
  auto encoded = encode_wire_frame(msg, false);
  if (auto* frame = std::get_if<std::string>(&encoded)) return *frame;
  return {};
}

json::Value object(json::Object o) { return json::Value(std::move(o)); }

// {"replayed", "fresh", "selfId"} in that order.
EventPayload resumed_payload(std::uint64_t replayed, bool fresh, const std::string& self_id) {
  // Built by hand so that the key order is fixed. The id comes from the host's welcome, so it goes
  // through append_quoted rather than being pasted between quotes.
  std::string out = "{\"replayed\":" + std::to_string(replayed) + ",\"fresh\":" + (fresh ? "true" : "false") +
                    ",\"selfId\":";
  json::append_quoted(out, self_id);
  out += '}';
  return EventPayload::written(std::move(out));
}

}  // namespace

// Takes whatever text arrives next, so the caller must judge whether it is an answer at all.
// Nothing else may be popping the inbound queue meanwhile: during a join the loop has not started,
// and during a reconnection the loop's own thread is the one waiting here.
CollabResult<std::string> send_and_await_reply(GuestConnection& c, const WireBody& body,
                                               std::chrono::milliseconds wait) {
  WireMsg msg;
  msg.body = body;
  auto encoded = encode_wire_frame(msg, false);
  if (auto* e = std::get_if<CollabError>(&encoded)) return *e;
  if (c.outbound().closed()) return CollabError::of(CollabErrorKind::Unreachable);
  c.send(std::move(std::get<std::string>(encoded)));
  std::string reply;
  // The deadline is counted from after the send. A timeout and an ended connection give the same
  // error, so callers cannot tell them apart.
  if (c.inbound().pop(reply, std::chrono::steady_clock::now() + wait) != InboundQueue::Status::Frame)
    return CollabError::of(CollabErrorKind::Unreachable);
  return reply;
}

// Attempts count from 1. Attempt 3 waits 4 s; 0 and everything from 5 up fall to the default of 15
// s, so the fifth attempt starts after at least 1 + 2 + 4 + 8 + 15 = 30 s of waiting.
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
  // The host goes into the address as it was given: an IPv6 address needs its brackets, and an
  // address that does not read as one cannot be reached.
  auto address = parse_ws_address("ws://" + std::string(host) + ":" + std::to_string(port) + "/");
  if (!address) return CollabError::of(CollabErrorKind::Unreachable);
  SessionEndpoint endpoint;
  endpoint.address = std::move(*address);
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
  // This flag is what makes connect_guest send the room request before anything else on the
  // connection.
  endpoint.relay = true;
  endpoint.code = std::move(code);
  endpoint.name = std::move(name);
  return endpoint;
}

CollabResult<std::shared_ptr<GuestConnection>> connect_guest(NetRuntime& runtime,
                                                             const SessionEndpoint& endpoint,
                                                             const ConnectionOptions& options) {
  auto opened = connect_ws(runtime.io(), endpoint.address, endpoint.connect_timeout, options);
  auto* c = std::get_if<std::shared_ptr<GuestConnection>>(&opened);
  // A failed connection and a direct one both return as they are; only a relay needs the room
  // request that follows.
  if (!c || !endpoint.relay) return opened;
  // The request is queued without waiting for a reply. A refusal from the relay therefore turns up
  // as the answer to the next message, which is why read_hello_answer and attempt_resume look for
  // a relay error before decoding a wire frame.
  RelayMsg join;
  join.kind = RelayKind::JoinRoom;
  join.code = endpoint.code;
  join.name = endpoint.name;
  (*c)->send(write_relay_msg(join));
  return opened;
}

CollabResult<std::shared_ptr<GuestClient>> join_session(NetRuntime& runtime, SessionEndpoint endpoint,
                                                        GuestOptions options, EventEmitter events) {
  auto opened = connect_guest(runtime, endpoint, options.connection);
  if (auto* e = std::get_if<CollabError>(&opened)) return *e;
  auto connection = std::get<std::shared_ptr<GuestConnection>>(opened);
  // Every failure after the connection opened goes through here, so that a refused join does not
  // leave the socket open.
  auto refuse = [&](CollabError e) -> CollabResult<std::shared_ptr<GuestClient>> {
    connection->abort();
    return e;
  };
  // The endpoint is still needed here for its code and name; it is moved into the client only once
  // the answer has been accepted.
  auto first = send_and_await_reply(*connection, hello_body(endpoint.code, endpoint.name, own_capabilities()),
                                    options.answer_wait);
  if (auto* e = std::get_if<CollabError>(&first)) return refuse(*e);
  auto answer = read_hello_answer(std::get<std::string>(first));
  if (auto* e = std::get_if<CollabError>(&answer)) return refuse(*e);
  const WireBody& body = std::get<WireBody>(answer);

  std::shared_ptr<GuestClient> client(new GuestClient());
  client->runtime_ = &runtime;
  client->endpoint_ = std::move(endpoint);
  client->options_ = std::move(options);
  // reconnect_guest calls backoff without checking it, and calling an empty std::function throws,
  // so the default has to be in place before the loop starts.
  if (!client->options_.backoff) client->options_.backoff = reconnect_backoff;
  client->events_ = std::move(events);
  client->gz_ = lists_capability(body.accepts, kCapabilityGzip);
  client->op_ack_ = lists_capability(body.accepts, kCapabilityOpAck);
  client->joined_ = {body.self_id, body.host_name, body.book_title};
  client->resume_token_ = body.offered_token;
  client->connection_ = connection;
  // The client holds the connection and the connection holds this callback. A shared pointer in
  // the callback would close that circle and keep both alive.
  std::weak_ptr<GuestClient> weak = client;
  connection->inbound().set_notify([weak] {
    if (auto c = weak.lock()) c->wake();
  });
  // The thread's own shared pointer keeps the client alive until the loop returns, even if every
  // outside owner has let go. All the fields set above must be ready before this line.
  client->loop_ = std::thread([client] { client->run_guest_connection(); });
  return client;
}

GuestClient::~GuestClient() {
  // The last reference may be the one the loop's thread holds, so this can run on that very
  // thread, where joining itself is impossible. Destroying a std::thread that is still joinable
  // would terminate the program, hence the detach.
  if (loop_.joinable()) loop_.detach();
}

std::vector<Participant> GuestClient::guest_participants() {
  std::lock_guard lock(participants_mutex_);
  return participants_;
}

// Copied under the lock because a fresh rejoin replaces joined_ while the session runs. mutex_ is
// not recursive, so the caller must not hold it.
std::string GuestClient::self_id() {
  std::lock_guard lock(mutex_);
  return joined_.self_id;
}

// True means queued, not sent. Frames are accepted during a reconnection too and wait in
// outgoing_; after a shutdown, a dropped channel or a closed session the answer is false.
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
    // Raised under the lock, so a wake that comes while the loop is busy is still seen as a
    // difference from its last count at the next wait.
    ++wakeups_;
  }
  changed_.notify_all();
}

void GuestClient::shutdown_guest_client() {
  std::shared_ptr<GuestConnection> attempt;
  {
    std::lock_guard lock(mutex_);
    if (!outgoing_closed_) {
      // A bye that cannot be encoded is left out; the close still follows.
      if (std::string bye = unsequenced_frame(bye_body()); !bye.empty())
        outgoing_.push_back({OutboundItem::Kind::Frame, std::move(bye)});
      // Bye and close go to the tail, so frames queued earlier are sent first. A second call finds
      // the channel closed and does not queue them again.
      outgoing_.push_back({OutboundItem::Kind::Close, {}});
    }
    outgoing_closed_ = true;
    stopped_ = true;
    ++wakeups_;
    // Taken out under the lock but aborted after it is released. Together with stopped_, this ends
    // a reconnection whether it is sleeping in its backoff or waiting for an answer.
    attempt = std::move(attempt_);
  }
  changed_.notify_all();
  if (attempt) attempt->abort();
}

void GuestClient::drop_channel() {
  std::shared_ptr<GuestConnection> attempt;
  {
    std::lock_guard lock(mutex_);
    // Unlike a shutdown, nothing is queued: the loop sees this flag after its sends and leaves
    // without reading further.
    channel_dropped_ = true;
    outgoing_closed_ = true;
    stopped_ = true;
    ++wakeups_;
    attempt = std::move(attempt_);
  }
  changed_.notify_all();
  if (attempt) attempt->abort();
}

void GuestClient::join() {
  // The loop's own thread passes straight through, since a thread cannot wait for itself.
  if (loop_.joinable() && loop_.get_id() != std::this_thread::get_id()) loop_.join();
}

void GuestClient::cut_connection() {
  std::shared_ptr<GuestConnection> c;
  {
    std::lock_guard lock(mutex_);
    // The pointer is copied because the loop may replace connection_ at any time. stopped_ stays
    // false, so the loop treats the cut as a loss and tries to reconnect.
    c = connection_;
  }
  if (c) c->abort();
}

void GuestClient::run_guest_connection() {
  std::uint64_t seen = 0;
  // What the host sent right after its helloOk came in before the connection could wake this
  // loop: the first pass reads it without waiting.
  bool first_pass = true;
  // A pass stopped at its batch of incoming frames: the next one reads on without waiting.
  bool more_incoming = false;
  for (;;) {
    std::deque<OutboundItem> items;
    std::shared_ptr<GuestConnection> connection;
    bool dropped = false;
    {
      std::unique_lock lock(mutex_);
      if (!first_pass && !more_incoming)
        changed_.wait(lock, [&] { return wakeups_ != seen || !outgoing_.empty(); });
      first_pass = false;
      more_incoming = false;
      // Read under the same lock as the queue swap. Several wakes before this point cost one pass;
      // one that comes later makes the counts differ and causes another.
      seen = wakeups_;
      // The whole queue is taken at once so that the sends below run without the lock and
      // push_frame is not held up by them.
      items.swap(outgoing_);
      connection = connection_;
      dropped = channel_dropped_;
    }
    bool lost = false;
    for (auto item = items.begin(); item != items.end(); ++item) {
      if (item->kind == OutboundItem::Kind::Close) {
        connection->close();
        return;
      }
      if (item->kind != OutboundItem::Kind::Frame) continue;
      if (!connection->outbound().closed()) {
        connection->send(std::move(item->frame));
        continue;
      }
      // The connection is gone: this frame is dropped, and what was queued after it waits on the
      // channel for the connection the resume makes.
      lost = true;
      std::lock_guard lock(mutex_);
      // Put back at the front to keep the order. With A, B, C taken and the connection found
      // closed at B, A was sent, B is dropped and C returns ahead of a D pushed in the meantime.
      outgoing_.insert(outgoing_.begin(), std::make_move_iterator(item + 1),
                       std::make_move_iterator(items.end()));
      break;
    }
    // The session record is gone and nothing asked for a close: the task ends without an event.
    if (dropped) {
      connection->abort();
      return;
    }
    std::string frame;
    // At most a batch of incoming frames before the outgoing ones are looked at again: a host that
    // never stops sending cannot hold the guest's own sends back.
    constexpr int kIncomingBatch = 64;
    for (int taken = 0; !lost; ++taken) {
      if (taken == kIncomingBatch) {
        // Without this the next pass could sleep on frames already received, since their wakes may
        // have been counted before this pass began.
        more_incoming = true;
        break;
      }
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
    // After a sequence gap the old connection may still be open and delivering, so it is dropped
    // before a new one is made.
    connection->abort();
    {
      std::lock_guard lock(mutex_);
      // A guest that left while the connection was failing gets neither a reconnection nor a
      // closing event.
      if (stopped_) return;
    }
    // The host's welcome offered no token, so there is nothing to resume with.
    if (!resume_token_) {
      close_guest_session("lost");
      return;
    }
    // last_seq_ is the last number received without a gap, so the host is asked to go on from
    // there. The loop continues only if the new connection was adopted.
    if (!take_on(reconnect_guest(endpoint_, *resume_token_, last_seq_))) return;
  }
}

GuestClient::Loop GuestClient::handle_frame(const std::string& frame) {
  auto decoded = decode_wire_frame(frame);
  auto* msg = std::get_if<WireMsg>(&decoded);
  // An unreadable frame leaves last_seq_ alone. If it was number 8 after 7, the arrival of 9 shows
  // the gap and leads to a resume from 7.
  if (!msg) return Loop::Continue;
  // Acknowledgements are handled before the sequence check and are not passed to the front end as
  // session events.
  if (msg->body.kind == WireKind::OpAck) {
    apply_op_ack(pending_, msg->body.ack_seq);
    if (options_.on_ack) options_.on_ack(msg->body.ack_seq);
    return Loop::Continue;
  }
  if (msg->seq) {
    // With last_seq_ at 7, a 7 or lower is a repeat and is dropped, 8 is taken, and 10 counts as a
    // lost connection. last_seq_ then stays at 7, so the resume covers 8 and 9. Messages without a
    // number skip the check.
    if (*msg->seq <= last_seq_) return Loop::Continue;
    if (*msg->seq != last_seq_ + 1) return Loop::Lost;
    last_seq_ = *msg->seq;
  }
  if (msg->body.kind == WireKind::Presence) {
    // Stored before the event goes out, so a listener that asks for the participants gets the new
    // list.
    std::lock_guard lock(participants_mutex_);
    participants_ = msg->body.participants;
  }
  if (msg->body.kind == WireKind::Ended) {
    // The front end hears of the end through the closing event alone; the message itself is not
    // forwarded.
    close_guest_session("ended");
    return Loop::End;
  }
  // The message as a JSON object, envelope and body together. One that cannot be written as JSON
  // is dropped: the front end never sees an empty one.
  if (auto text = wire_msg_to_value(*msg))
    events_("collab-session-event", EventPayload::written(std::move(*text)));
  return Loop::Continue;
}

std::string write_join_result(const JoinResult& joined) {
  std::string out = "{\"selfId\":";
  json::append_quoted(out, joined.self_id);
  out += ",\"hostName\":";
  json::append_quoted(out, joined.host_name);
  out += ",\"bookTitle\":";
  json::append_quoted(out, joined.book_title);
  out += '}';
  return out;
}

void GuestClient::close_guest_session(std::string_view reason) {
  json::Array payloads;
  {
    // Both locks are taken here in the order the adopt methods use; the reverse order could
    // deadlock with them. The caller must hold neither. The event is sent after both are released,
    // so a listener may call back into the client.
    std::lock_guard pending(pending_.mutex);
    std::lock_guard lock(mutex_);
    if (stopped_) return;  // the guest left: nothing more to tell
    outgoing_closed_ = true;
    pending_.closed = true;
    for (const auto& entry : pending_.entries) {
      // Pending entries hold encoded frames, so each is decoded again to give the author back the
      // payload.
      auto decoded = decode_wire_frame(entry.frame);
      if (auto* m = std::get_if<WireMsg>(&decoded)) payloads.push_back(m->body.payload);
    }
  }
  std::string closed = "{\"reason\":";
  json::append_quoted(closed, reason);
  closed += ",\"pendingOps\":";
  json::write_compact(json::Value(std::move(payloads)), closed);
  closed += '}';
  events_("collab-session-closed", EventPayload::written(std::move(closed)));
}

namespace {

// A fresh join's answer that ends the reconnection: the relay no longer knows the room, the
// code is no longer right, or the host has ended the session.
bool ends_the_session(CollabErrorKind kind) {
  // Other errors, such as a full session or an unreachable host, may pass and are worth another
  // attempt.
  return kind == CollabErrorKind::InviteMismatch || kind == CollabErrorKind::SessionEnded;
}

ReconnectOutcome outcome_of(ReconnectOutcome::Kind kind,
                            std::shared_ptr<GuestConnection> connection = nullptr) {
  ReconnectOutcome out;
  out.kind = kind;
  out.connection = std::move(connection);
  return out;
}

}  // namespace

CollabResult<WireBody> read_hello_answer(const std::string& text) {
  // Checked first because a relay refuses in its own message format, not as a wire frame.
  if (auto kind = relay_room_error(text)) return CollabError::of(*kind);
  auto decoded = decode_wire_frame(text);
  if (auto* e = std::get_if<CollabError>(&decoded)) return *e;
  const WireBody& body = std::get<WireMsg>(decoded).body;
  if (body.kind == WireKind::HelloErr) {
    if (body.reason == "full") return CollabError::of(CollabErrorKind::SessionFull);
    if (body.reason == "ended") return CollabError::of(CollabErrorKind::SessionEnded);
    if (body.reason == "wrongCode") return CollabError::of(CollabErrorKind::InviteMismatch);
    return CollabError::unreadable("the host refused the invitation (" + body.reason + ")");
  }
  // Any readable message other than a welcome or a refusal ends here, even if a welcome would have
  // followed it.
  if (body.kind != WireKind::HelloOk) return CollabError::unreadable("the host answered out of turn");
  return body;
}

bool GuestClient::stopped() {
  // Takes mutex_ itself, so it must not be called while that lock is held.
  std::lock_guard lock(mutex_);
  return stopped_;
}

// The connection of the attempt in progress, so that a stop can drop it and end its waits.
bool GuestClient::hold_attempt(const std::shared_ptr<GuestConnection>& c) {
  std::lock_guard lock(mutex_);
  // The check and the store share one lock. Either a stop came first and is seen here, or it comes
  // later and finds attempt_ to abort.
  if (stopped_) return false;
  attempt_ = c;
  return true;
}

ReconnectOutcome GuestClient::reconnect_guest(const SessionEndpoint& params, const std::string& token,
                                              std::uint64_t last) {
  using Kind = ReconnectOutcome::Kind;
  std::weak_ptr<GuestClient> weak = shared_from_this();
  // The count stays at its maximum instead of wrapping to 0, so attempt numbers do not start over.
  for (std::uint32_t n = 1;; n = n == std::numeric_limits<std::uint32_t>::max() ? n : n + 1) {
    if (stopped()) return outcome_of(Kind::Stopped);
    events_("collab-session-resuming", object({{"attempt", json::Value(static_cast<std::int64_t>(n))}}));
    {
      std::unique_lock lock(mutex_);
      // Pushed frames notify changed_ as well, but only stopped_ cuts the wait short. backoff runs
      // with mutex_ held, so a custom one must not call client methods that take that lock.
      if (changed_.wait_for(lock, options_.backoff(n), [this] { return stopped_; })) return outcome_of(Kind::Stopped);
    }
    // A guest that leaves while the connection is still opening ends the reconnection at once.
    ConnectionOptions opening = options_.connection;
    // Set on a copy of the options, so the stored ones stay unchanged. A client that no longer
    // exists counts as having given up.
    opening.give_up = [weak] {
      auto g = weak.lock();
      return !g || g->stopped();
    };
    auto opened = connect_guest(*runtime_, params, opening);
    auto* cp = std::get_if<std::shared_ptr<GuestConnection>>(&opened);
    if (!cp) continue;
    auto c = *cp;
    if (!hold_attempt(c)) {
      c->abort();
      return outcome_of(Kind::Stopped);
    }
    WireBody answer;
    AttemptStep step = attempt_resume(*c, params, token, last, answer);
    {
      std::lock_guard lock(mutex_);
      attempt_.reset();
      // A stop during the attempt wins even if the host has already accepted, so the new
      // connection is aborted and not handed on.
      if (stopped_) step = AttemptStep::Stopped;
    }
    switch (step) {
      case AttemptStep::Retry:
        c->abort();
        // Continues the for loop, not the switch: the next attempt number is announced and its
        // longer wait begins.
        continue;
      case AttemptStep::Stopped:
        c->abort();
        return outcome_of(Kind::Stopped);
      case AttemptStep::SessionOver:
        c->abort();
        return outcome_of(Kind::SessionOver);
      case AttemptStep::Resumed: {
        ReconnectOutcome resumed = outcome_of(Kind::Resumed, c);
        resumed.replaying = answer.replaying;
        return resumed;
      }
      case AttemptStep::Rejoined: {
        ReconnectOutcome rejoined = outcome_of(Kind::Rejoined, c);
        rejoined.gz = lists_capability(answer.accepts, kCapabilityGzip);
        rejoined.op_ack = lists_capability(answer.accepts, kCapabilityOpAck);
        // The move comes last because the capabilities above are read from answer.
        rejoined.hello_ok = std::move(answer);
        return rejoined;
      }
    }
  }
}

bool GuestClient::take_on(ReconnectOutcome outcome) {
  switch (outcome.kind) {
    case ReconnectOutcome::Kind::Stopped:
      return false;
    case ReconnectOutcome::Kind::SessionOver:
      close_guest_session("ended");
      return false;
    case ReconnectOutcome::Kind::Resumed:
    case ReconnectOutcome::Kind::Rejoined:
      break;
  }
  std::weak_ptr<GuestClient> weak = shared_from_this();
  // Set before the adoption, which raises wakeups_. Frames that arrived before the callback
  // existed are therefore read on the loop's next pass.
  outcome.connection->inbound().set_notify([weak] {
    if (auto g = weak.lock()) g->wake();
  });
  if (outcome.kind == ReconnectOutcome::Kind::Resumed)
    return adopt_resumed(outcome.connection, outcome.replaying);
  return adopt_rejoined(outcome);
}

// One attempt on a fresh connection: resume, and when the host no longer knows this guest, a
// hello on the same connection. body gets the host's resumeOk or helloOk.
GuestClient::AttemptStep GuestClient::attempt_resume(GuestConnection& c, const SessionEndpoint& params,
                                                     const std::string& token, std::uint64_t last,
                                                     WireBody& body) {
  auto reply = send_and_await_reply(c, resume_body(params.code, token, last), options_.answer_wait);
  if (std::holds_alternative<CollabError>(reply)) return AttemptStep::Retry;
  if (stopped()) return AttemptStep::Stopped;
  const std::string answer = std::move(std::get<std::string>(reply));
  // An invite mismatch from the relay is final; its other errors are retried on a new connection.
  if (auto kind = relay_room_error(answer))
    return *kind == CollabErrorKind::InviteMismatch ? AttemptStep::SessionOver : AttemptStep::Retry;
  auto decoded = decode_wire_frame(answer);
  auto* msg = std::get_if<WireMsg>(&decoded);
  if (!msg) return AttemptStep::Retry;
  if (msg->body.kind == WireKind::ResumeOk) {
    body = msg->body;
    return AttemptStep::Resumed;
  }
  if (msg->body.kind == WireKind::Ended ||
      (msg->body.kind == WireKind::ResumeErr && msg->body.reason == "ended"))
    return AttemptStep::SessionOver;
  // Past this line the host has refused the resume for a reason other than "ended", which leaves a
  // fresh hello as the way back in.
  if (msg->body.kind != WireKind::ResumeErr) return AttemptStep::Retry;

  auto hello_reply = send_and_await_reply(c, hello_body(params.code, params.name, own_capabilities()),
                                          options_.answer_wait);
  if (auto* e = std::get_if<CollabError>(&hello_reply))
    return ends_the_session(e->kind) ? AttemptStep::SessionOver : AttemptStep::Retry;
  if (stopped()) return AttemptStep::Stopped;
  auto hello = read_hello_answer(std::get<std::string>(hello_reply));
  // A first join reports a full session as an error, but here "full" becomes SessionFull and leads
  // to a retry.
  if (auto* e = std::get_if<CollabError>(&hello))
    return ends_the_session(e->kind) ? AttemptStep::SessionOver : AttemptStep::Retry;
  body = std::get<WireBody>(hello);
  return AttemptStep::Rejoined;
}

bool GuestClient::adopt_resumed(const std::shared_ptr<GuestConnection>& c, std::uint64_t replaying) {
  {
    // Held until every pending operation has been sent again, so the pending list cannot change
    // under its lock midway. Frames waiting in outgoing_ follow the resent ones, because the loop
    // that sends them is the thread running this.
    std::lock_guard pending(pending_.mutex);
    {
      std::lock_guard lock(mutex_);
      if (stopped_) {
        c->abort();
        return false;
      }
      connection_ = c;
      // Makes the loop run a pass at once for replayed messages that came in before the notify
      // callback was set.
      ++wakeups_;
    }
    resend_pending_ops(pending_, [&](std::string frame) {
      c->send(std::move(frame));
      return true;
    });
  }
  changed_.notify_all();
  events_("collab-session-resumed", resumed_payload(replaying, false, self_id()));
  return true;
}

// A fresh start: the host no longer knows this guest. Edits the host may never have seen end
// the session instead, so that the author is told about them.
bool GuestClient::adopt_rejoined(const ReconnectOutcome& rejoined) {
  const std::shared_ptr<GuestConnection>& c = rejoined.connection;
  const WireBody& hello_ok = rejoined.hello_ok;
  bool durable = false;
  {
    std::lock_guard pending(pending_.mutex);
    // One queued operation among the pending entries is enough to refuse the fresh start; entries
    // of other kinds are discarded with the old session.
    for (const auto& entry : pending_.entries) durable = durable || is_queued_operation_kind(entry.frame);
    if (!durable) {
      std::lock_guard lock(mutex_);
      if (stopped_ || outgoing_closed_) {
        c->abort();
        return false;
      }
      // Queued frames belong to the old session, and operation numbers restart at 1 below, so none
      // of them may reach the new one.
      outgoing_.clear();
      pending_.entries.clear();
      pending_.next_op_seq = 1;
      pending_.total_size = 0;
      pending_.closed = false;
      // The host that took the guest in afresh may be another one: its welcome says what it reads.
      gz_ = rejoined.gz;
      op_ack_ = rejoined.op_ack;
      joined_ = {hello_ok.self_id, hello_ok.host_name, hello_ok.book_title};
      // The old token is replaced even when the new welcome offers none; the next loss then closes
      // the session as "lost".
      resume_token_ = hello_ok.offered_token;
      // The new session's first numbered message must be 1; keeping the old value would make its
      // messages look like repeats.
      last_seq_ = 0;
      connection_ = c;
      ++wakeups_;
    }
  }
  if (durable) {
    // The host has just admitted this guest, so it is told goodbye before the connection closes.
    if (!stopped()) c->send(unsequenced_frame(bye_body()));
    c->close();
    // Locks pending_.mutex itself, so it can run only after the block above has released it.
    close_guest_session("unconfirmedEdits");
    return false;
  }
  changed_.notify_all();
  events_("collab-session-resumed", resumed_payload(0, true, self_id()));
  return true;
}

}  // namespace sorvel::collab
