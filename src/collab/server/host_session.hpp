// The host's record of a live editing session: the guest table, the numbering of what the host
// sends to each guest, the per-guest replay buffer, resumption, removal and the end of the
// session. A sink only queues, so no network work happens under the guest-table lock.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "src/collab/client/collab_error.hpp"
#include "src/collab/client/wire_msg.hpp"

namespace sorvel::collab {

using SteadyTime = std::chrono::steady_clock::time_point;
// Monotonic time; tests give a clock of their own.
using Clock = std::function<SteadyTime()>;
Clock system_clock();

// An event's payload: a JSON value, or text already written where the front end is promised its
// keys in a fixed order (a value keeps keys sorted). Listeners that read values get it parsed.
class EventPayload {
 public:
  EventPayload(json::Value value) : value_(std::move(value)) {}
  static EventPayload written(std::string compact_json);
  // Compact JSON, as the front end receives it.
  std::string text() const;
  operator json::Value() const;

 private:
  EventPayload() = default;
  json::Value value_;
  std::optional<std::string> text_;
};

// The event channel to the front end.
using EventEmitter = std::function<void(std::string_view name, EventPayload payload)>;

// The outbound side of one connection: send queues a frame, close asks the connection to close.
class GuestSink {
 public:
  virtual ~GuestSink() = default;
  virtual void send(std::string frame) = 0;
  virtual void close() = 0;
  // Bytes queued for the guest and not yet written.
  virtual std::uint64_t queued_bytes() const { return 0; }
  // The guest let more than its bound pile up and was cut off; it leaves the session.
  virtual bool overflowed() const { return false; }
};

// Hands one text frame to the guest, the one road for every frame the host sends: appended to
// the guest's queue in call order, or dropped without a word once the guest's connection has
// closed it. Never waits for the network.
inline void send_guest_text(GuestSink& sink, std::string text) { sink.send(std::move(text)); }

inline constexpr std::uint64_t kDefaultReplayBudget = 4'194'304;
// What may wait to be written to one guest: two frames of the largest size. A guest that lets
// more pile up (it stopped reading) is cut off and leaves the session.
inline constexpr std::uint64_t kGuestQueueLimit = 67'108'864;
inline constexpr std::size_t kMaxGuests = 8;

struct ReplayBuffer {
  std::deque<std::pair<std::uint64_t, std::string>> frames;
  std::uint64_t total_bytes = 0;
  std::uint64_t budget_bytes = kDefaultReplayBudget;
};

// SORVEL_REPLAY_BUDGET_BYTES: an unsigned decimal ("+" allowed, Unicode white space trimmed), not 0;
// else 4 MiB.
std::uint64_t replay_budget_bytes();
std::uint64_t parse_replay_budget(std::optional<std::string_view> text);
void replay_push(ReplayBuffer& buffer, std::uint64_t seq, std::string frame);

struct GuestEntry {
  std::string id;
  std::string name;
  std::string resume_token;
  ReplayBuffer replay;
  std::optional<SteadyTime> disconnected_since;
  std::shared_ptr<GuestSink> sink;
  std::uint64_t next_seq = 1;
  std::uint64_t generation = 0;
  std::uint64_t last_op_seq = 0;
  bool gz = false;
  bool op_ack = false;
};

class HostHub {
 public:
  HostHub(std::string code, std::string host_name, std::string book_title, EventEmitter events, Clock clock);

  const std::string& code() const { return code_; }
  const std::string& host_name() const { return host_name_; }
  const std::string& book_title() const { return book_title_; }
  void emit(std::string_view name, json::Value payload) const;
  SteadyTime now() const { return clock_(); }

  bool ended() const;
  // Waits until the session has ended or the time is up; true when it ended.
  bool wait_ended_for(std::chrono::milliseconds timeout) const;
  // Called once the session has ended (at once when it already has), outside every lock of the
  // session except the guest table's: for a task that waits on other things besides the end.
  void on_ended(std::function<void()> notify);

  // The guest table and its lock; held only to read or change entries and to queue on sinks.
  std::mutex& guests_mutex() { return guests_mutex_; }
  std::vector<GuestEntry>& guests_locked() { return guests_; }
  void set_ended_locked();

 private:
  std::string code_, host_name_, book_title_;
  EventEmitter events_;
  Clock clock_;
  std::mutex guests_mutex_;
  std::vector<GuestEntry> guests_;
  mutable std::mutex ended_mutex_;
  mutable std::condition_variable ended_changed_;
  bool ended_ = false;
  std::vector<std::function<void()>> on_ended_;
};

std::shared_ptr<HostHub> new_host_session(std::string code, std::string host_name, std::string book_title,
                                          EventEmitter events, Clock clock = system_clock());

void send_unsequenced(GuestSink& sink, const WireBody& body);
// The caller holds the guest-table lock, or owns an entry it took out of the table.
CollabResult<std::monostate> send_sequenced(GuestEntry& entry, const WireBody& body);
CollabResult<std::monostate> broadcast_body(HostHub& session, const WireBody& body);
std::vector<Participant> host_participants(HostHub& session);
void broadcast_presence(HostHub& session);
CollabResult<std::monostate> host_send_payload(HostHub& session, const json::Value& payload,
                                               const std::optional<std::string>& to);
CollabResult<std::monostate> kick_guest(HostHub& session, const std::string& guest_id);

struct ResumedGuest {
  std::string id;
  std::uint64_t generation = 0;
};
// A refusal is "ended", "unknownToken" or "gap".
std::variant<ResumedGuest, std::string> resume_guest(HostHub& session, const std::string& token,
                                                     std::uint64_t last_seq, std::shared_ptr<GuestSink> sink);
std::optional<SteadyTime> mark_guest_disconnected(HostHub& session, const std::string& id,
                                                  std::uint64_t generation);
void expire_guest(HostHub& session, const std::string& id, SteadyTime since);
std::optional<GuestEntry> remove_guest_connection(HostHub& session, const std::string& id,
                                                  std::uint64_t generation);
bool is_current_connection(HostHub& session, const std::string& id, std::uint64_t generation);
// Ends the session (every guest is told, "collab-host-stopped" goes out); true when this call
// ended it, false when it had already ended.
bool stop_host_session(HostHub& session);
// The end the author did not ask for (the relay went away or refused the room, a message over its
// limit, the listener failed for good): as stop_host_session. It only marks the session ended (server
// tasks never take the role lock); the role operations read a hosted session that ended as free.
void end_host_hub_by_itself(HostHub& session);

// Codes are compared after trimming and turning ASCII letters to upper case.
std::string normalise_invite_code(std::string_view code);

}  // namespace sorvel::collab
