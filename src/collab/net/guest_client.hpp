// A guest's side of a session: joining with a hello, then one loop for the life of the
// session that carries the guest's operations to the host, reads what the host sends in its
// order, keeps the participants and the unacknowledged operations, and after a lost
// connection reconnects and resumes without losing or repeating anything.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "src/collab/client/pending_ops.hpp"
#include "src/collab/net/ws_connection.hpp"

namespace sorvel::collab {

inline constexpr std::chrono::seconds kGuestConnectTimeout{6};
inline constexpr std::chrono::seconds kGuestAnswerWait{10};

struct SessionEndpoint {
  WsAddress address;
  bool relay = false;
  std::string code;
  std::string name;
  std::chrono::milliseconds connect_timeout = kGuestConnectTimeout;
};

// "ws://{host}:{port}/" with the host as given (an IPv6 address in brackets); Unreachable when
// that is no address.
CollabResult<SessionEndpoint> local_endpoint(std::string_view host, std::uint16_t port, std::string code,
                                                std::string name);

// Through the relay at this address (a secure address, or a plain one on this machine).
CollabResult<SessionEndpoint> relay_endpoint(std::string_view relay_address, std::string code,
                                                std::string name);

struct GuestOptions {
  ConnectionOptions connection;
  std::chrono::milliseconds answer_wait = kGuestAnswerWait;
  // The wait before reconnect attempt n (1 s, 2 s, 4 s, 8 s, then 15 s).
  std::function<std::chrono::milliseconds(std::uint32_t attempt)> backoff;
  // Told each acknowledgement the host sends, after the pending operations were updated.
  std::function<void(std::uint64_t ack_seq)> on_ack;
};
std::chrono::milliseconds reconnect_backoff(std::uint32_t attempt);

struct JoinResult {
  std::string self_id, host_name, book_title;
};

// What a reconnection came to. Resumed and Rejoined bring the new connection, not yet taken on;
// Rejoined also the host's new welcome and the capabilities its accepts list.
struct ReconnectOutcome {
  enum class Kind : std::uint8_t { Resumed, Rejoined, SessionOver, Stopped };
  Kind kind = Kind::Stopped;
  std::shared_ptr<GuestConnection> connection;
  std::uint64_t replaying = 0;  // Resumed: the messages the host sends again right after
  WireBody hello_ok;            // Rejoined
  bool gz = false, op_ack = false;
};
// The join's answer: {"selfId", "hostName", "bookTitle"} in that order.
std::string write_join_result(const JoinResult& joined);

// The part of a joined session the commands use; the loop runs on a thread of its own.
class GuestClient : public GuestOperations, public std::enable_shared_from_this<GuestClient> {
 public:
  ~GuestClient();
  std::vector<Participant> guest_participants();
  const JoinResult& joined() const { return joined_; }
  std::string self_id();

  bool push_frame(std::string frame) override;
  // Says bye, closes the connection and gives up a reconnect in progress; no event follows.
  void shutdown_guest_client();
  // The commands' record of the session is gone: its channel ends, and so does the loop, with
  // no bye and no event.
  void drop_channel();
  // Waits for the loop to end (after shutdown_guest_client, drop_channel or the end of the session).
  void join();
  // Drops the current connection's socket at once, as a lost network does.
  void cut_connection();
  // After a lost connection: tries again until the host resumes the session, takes the guest in
  // afresh, or cannot go on, or until the guest leaves (a stop ends it at once, whatever the
  // attempt in progress was waiting for). The session is left as it was; its loop takes the
  // outcome on.
  ReconnectOutcome reconnect_guest(const SessionEndpoint& params, const std::string& resume_token,
                                   std::uint64_t last_seq);

 private:
  friend CollabResult<std::shared_ptr<GuestClient>> join_session(NetRuntime&, SessionEndpoint, GuestOptions,
                                                                 EventEmitter);
  GuestClient() = default;
  void wake();
  void run_guest_connection();
  enum class Loop : std::uint8_t { Continue, Lost, End };
  Loop handle_frame(const std::string& frame);
  enum class AttemptStep : std::uint8_t { Retry, Resumed, Rejoined, SessionOver, Stopped };
  AttemptStep attempt_resume(GuestConnection& c, const SessionEndpoint& params, const std::string& token,
                             std::uint64_t last, WireBody& body);
  // The loop's side of a reconnection's outcome; false when the loop ends.
  bool take_on(ReconnectOutcome outcome);
  bool adopt_resumed(const std::shared_ptr<GuestConnection>& c, std::uint64_t replaying);
  bool adopt_rejoined(const ReconnectOutcome& rejoined);
  bool stopped();
  bool hold_attempt(const std::shared_ptr<GuestConnection>& c);
  // Closes the pending operations and tells the front end the session closed, with the reason
  // and every pending payload, unless the guest has already left it.
  void close_guest_session(std::string_view reason);

  NetRuntime* runtime_ = nullptr;
  SessionEndpoint endpoint_;
  GuestOptions options_;
  EventEmitter events_;

  std::mutex participants_mutex_;
  std::vector<Participant> participants_;

  std::mutex mutex_;  // the outgoing channel, the current connection and the identity
  std::condition_variable changed_;
  std::deque<OutboundItem> outgoing_;
  bool outgoing_closed_ = false;
  bool channel_dropped_ = false;
  bool stopped_ = false;
  std::uint64_t wakeups_ = 0;
  std::shared_ptr<GuestConnection> connection_;
  std::shared_ptr<GuestConnection> attempt_;  // a reconnection's connection not yet taken on
  JoinResult joined_;
  std::optional<std::string> resume_token_;
  std::uint64_t last_seq_ = 0;
  std::thread loop_;
};

// Opens the connection, says hello and waits for the answer; on helloOk the session's loop
// starts. The errors are those the author hears.
CollabResult<std::shared_ptr<GuestClient>> join_session(NetRuntime& runtime, SessionEndpoint endpoint,
                                                        GuestOptions options, EventEmitter events);

// The answer to a hello: the host's helloOk, or the error the author hears (a relay's refusal,
// an unreadable frame, the host's refusal, or an answer out of turn).
CollabResult<WireBody> read_hello_answer(const std::string& text);

// Sends one unnumbered, uncompressed message and waits, at most `wait` from the moment it was
// queued, for the next text received; the text comes back undecoded. Unreachable when the
// connection's queue is closed or nothing came in time.
CollabResult<std::string> send_and_await_reply(GuestConnection& connection, const WireBody& body,
                                               std::chrono::milliseconds wait);

// A connection to the session: the local address, or the relay with its room request.
CollabResult<std::shared_ptr<GuestConnection>> connect_guest(NetRuntime& runtime,
                                                             const SessionEndpoint& endpoint,
                                                             const ConnectionOptions& options);

}  // namespace sorvel::collab
