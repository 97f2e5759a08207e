/*
 * Every numbered message takes the same path: it is encoded with the guest's next number, kept in
 * that guest's replay buffer and queued on its sink, if there is one. A guest that lost its
 * connection can so resume from the buffer under a new generation, which makes calls still
 * carrying the old one miss. The guest-table mutex is not recursive, so functions that remove a
 * guest release it before they emit events or broadcast presence. The ended flag has its own
 * mutex, taken inside the guest-table lock and never the other way round here.
 */
#include "src/collab/server/host_session.hpp"

#include <cstdlib>

#include "json/text.hpp"
#include "src/collab/client/frame_codec.hpp"
#include "src/persistence/projects/unicode_text.hpp"

namespace sorvel::collab {

namespace {

json::Value guest_id_payload(const std::string& id) {
  return json::Value(json::Object{{"guestId", json::Value(id)}});
}

// Gives the first match or end(). The iterator holds only while the caller keeps the guest-table
// lock and leaves the vector unchanged.
template <class Pred>
std::vector<GuestEntry>::iterator find_entry(std::vector<GuestEntry>& guests, Pred pred) {
  for (auto it = guests.begin(); it != guests.end(); ++it)
    if (pred(*it)) return it;
  return guests.end();
}

// Does not advance next_seq; callers do that once encoding has succeeded, so a failed message
// leaves no hole in the numbering.
CollabResult<std::string> encode_numbered(const GuestEntry& entry, const WireBody& body, std::uint64_t seq) {
  WireMsg msg;
  msg.seq = seq;
  msg.body = body;
  return encode_wire_frame(msg, entry.gz);
}

}  // namespace

Clock system_clock() {
  return [] { return std::chrono::steady_clock::now(); };
}

// Anything unusable (no text, blank, a stray character, overflow, zero) falls back to the default.
// "+500" gives 500, while "++5" fails at its second sign.
std::uint64_t parse_replay_budget(std::optional<std::string_view> text) {
  if (!text) return kDefaultReplayBudget;
  // The view below points into this string, so it must live as long as the loop.
  const std::string kept = persistence::trim_unicode_space(std::string(*text));
  std::string_view t = kept;
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  if (t.empty()) return kDefaultReplayBudget;
  std::uint64_t value = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return kDefaultReplayBudget;
    std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    // Tests before multiplying, as unsigned arithmetic would wrap silently. With a limit of 255,
    // value 25 and digit 5 would pass (250 / 10 = 25), but digit 6 would not (249 / 10 = 24).
    if (value > (UINT64_MAX - digit) / 10) return kDefaultReplayBudget;
    value = value * 10 + digit;
  }
  return value == 0 ? kDefaultReplayBudget : value;
}

std::uint64_t replay_budget_bytes() {
  const char* text = std::getenv("SORVEL_REPLAY_BUDGET_BYTES");
  return parse_replay_budget(text ? std::optional<std::string_view>(text) : std::nullopt);
}

// Drops the oldest frames until the total fits. With a budget of 100, pushing 50 bytes after 60
// makes 110, so the 60 go and 50 stay. A frame larger than the whole budget drops itself too and
// leaves the buffer empty.
void replay_push(ReplayBuffer& buffer, std::uint64_t seq, std::string frame) {
  buffer.total_bytes += frame.size();
  buffer.frames.emplace_back(seq, std::move(frame));
  while (buffer.total_bytes > buffer.budget_bytes && !buffer.frames.empty()) {
    buffer.total_bytes -= buffer.frames.front().second.size();
    buffer.frames.pop_front();
  }
}

HostHub::HostHub(std::string code, std::string host_name, std::string book_title, EventEmitter events,
                 Clock clock)
    : code_(std::move(code)),
      host_name_(std::move(host_name)),
      book_title_(std::move(book_title)),
      events_(std::move(events)),
      clock_(std::move(clock)) {}

EventPayload EventPayload::written(std::string compact_json) {
  EventPayload payload;
  payload.text_ = std::move(compact_json);
  return payload;
}

// Written text goes out untouched, which keeps its key order; a value is serialised at each call.
std::string EventPayload::text() const { return text_ ? *text_ : json::write_compact(value_); }

// Text that does not parse yields a default-constructed value instead of an error.
EventPayload::operator json::Value() const {
  if (!text_) return value_;
  auto parsed = json::parse(*text_);
  return parsed.ok() ? std::move(parsed).value() : json::Value();
}

void HostHub::emit(std::string_view name, json::Value payload) const {
  if (events_) events_(name, std::move(payload));
}

bool HostHub::ended() const {
  std::lock_guard lock(ended_mutex_);
  return ended_;
}

// The predicate covers spurious wakeups and a session that ended before the wait began.
bool HostHub::wait_ended_for(std::chrono::milliseconds timeout) const {
  std::unique_lock lock(ended_mutex_);
  return ended_changed_.wait_for(lock, timeout, [&] { return ended_; });
}

// Test and registration share one lock, so a callback is either stored before the end and run by
// set_ended_locked, or run right here. Otherwise an end falling between the two would lose it.
void HostHub::on_ended(std::function<void()> notify) {
  {
    std::lock_guard lock(ended_mutex_);
    if (!ended_) {
      on_ended_.push_back(std::move(notify));
      return;
    }
  }
  notify();
}

void HostHub::set_ended_locked() {
  std::vector<std::function<void()>> told;
  {
    std::lock_guard lock(ended_mutex_);
    ended_ = true;
    // Swapping the list out lets the callbacks run without this mutex, so they may call ended().
    // stop_host_session still holds the guest-table lock then, so a callback that locks the table
    // would deadlock.
    told.swap(on_ended_);
  }
  ended_changed_.notify_all();
  for (auto& notify : told) notify();
}

std::shared_ptr<HostHub> new_host_session(std::string code, std::string host_name, std::string book_title,
                                          EventEmitter events, Clock clock) {
  return std::make_shared<HostHub>(std::move(code), std::move(host_name), std::move(book_title),
                                   std::move(events), std::move(clock));
}

// Leaves the number at its default and bypasses the replay buffer, so such a message is not
// repeated on resume. If encoding fails, nothing is sent.
void send_unsequenced(GuestSink& sink, const WireBody& body) {
  WireMsg msg;
  msg.body = body;
  auto frame = encode_wire_frame(msg, false);
  if (auto* text = std::get_if<std::string>(&frame)) send_guest_text(sink, std::move(*text));
}

// The replay buffer gets a copy before the text is moved to the sink. Without a sink the message
// still takes a number and waits in the buffer.
CollabResult<std::monostate> send_sequenced(GuestEntry& entry, const WireBody& body) {
  auto frame = encode_numbered(entry, body, entry.next_seq);
  if (auto* error = std::get_if<CollabError>(&frame)) return *error;
  std::string& text = std::get<std::string>(frame);
  std::uint64_t seq = entry.next_seq++;
  replay_push(entry.replay, seq, text);
  if (entry.sink) send_guest_text(*entry.sink, std::move(text));
  return std::monostate{};
}

// Works in two passes: all frames are encoded first, and only then are numbers used up and frames
// queued. If one encoding fails, no guest has received anything and no counter has moved. Each
// guest needs its own frame because next_seq and gz differ between entries.
CollabResult<std::monostate> broadcast_body(HostHub& session, const WireBody& body) {
  std::lock_guard lock(session.guests_mutex());
  auto& guests = session.guests_locked();
  std::vector<std::string> frames;
  frames.reserve(guests.size());
  for (const auto& entry : guests) {
    auto frame = encode_numbered(entry, body, entry.next_seq);
    if (auto* error = std::get_if<CollabError>(&frame)) return *error;
    frames.push_back(std::move(std::get<std::string>(frame)));
  }
  for (std::size_t i = 0; i < guests.size(); ++i) {
    std::uint64_t seq = guests[i].next_seq++;
    replay_push(guests[i].replay, seq, frames[i]);
    if (guests[i].sink) send_guest_text(*guests[i].sink, std::move(frames[i]));
  }
  return std::monostate{};
}

// Takes the guest-table lock itself, so it must not be called with that lock held. The host comes
// first, under the fixed id "host".
std::vector<Participant> host_participants(HostHub& session) {
  std::vector<Participant> out{{"host", session.host_name(), "host"}};
  std::lock_guard lock(session.guests_mutex());
  for (const auto& entry : session.guests_locked()) out.push_back({entry.id, entry.name, "editor"});
  return out;
}

void broadcast_presence(HostHub& session) {
  (void)broadcast_body(session, presence_body(host_participants(session)));
}

CollabResult<std::monostate> host_send_payload(HostHub& session, const json::Value& payload,
                                               const std::optional<std::string>& to) {
  // Branches before locking, since broadcast_body takes the same mutex.
  if (!to) return broadcast_body(session, broadcast_body_of(payload));
  std::lock_guard lock(session.guests_mutex());
  auto& guests = session.guests_locked();
  auto it = find_entry(guests, [&](const GuestEntry& e) { return e.id == *to; });
  if (it == guests.end()) return CollabError::of(CollabErrorKind::AlreadyLeft);
  return send_sequenced(*it, state_body(payload));
}

// The entry leaves the table first, so the presence broadcast reaches only the remaining guests
// and no longer lists this one.
CollabResult<std::monostate> kick_guest(HostHub& session, const std::string& guest_id) {
  std::optional<GuestEntry> taken;
  {
    std::lock_guard lock(session.guests_mutex());
    auto& guests = session.guests_locked();
    auto it = find_entry(guests, [&](const GuestEntry& e) { return e.id == guest_id; });
    if (it == guests.end()) return CollabError::of(CollabErrorKind::AlreadyLeft);
    taken = std::move(*it);
    guests.erase(it);
  }
  (void)send_sequenced(*taken, ended_body());
  // Closed after the ended message is queued, since a sink may drop what is sent after closing.
  if (taken->sink) taken->sink->close();
  session.emit("collab-guest-left", guest_id_payload(taken->id));
  broadcast_presence(session);
  return std::monostate{};
}

// Either continues a guest's numbering on the new sink or refuses. With next_seq 10 and frames 5
// to 9 buffered, last_seq 9 needs nothing, 6 replays 7 to 9, and 3 is a gap because frame 4 is
// gone. A last_seq of 10 claims a frame never sent and is a gap too. A gap also removes the guest
// from the session.
std::variant<ResumedGuest, std::string> resume_guest(HostHub& session, const std::string& token,
                                                     std::uint64_t last_seq,
                                                     std::shared_ptr<GuestSink> sink) {
  std::unique_lock lock(session.guests_mutex());
  // Asked under the table lock, under which stop_host_session also sets the flag, so a session
  // cannot end halfway through a resume.
  if (session.ended()) return std::string("ended");
  auto& guests = session.guests_locked();
  auto it = find_entry(guests, [&](const GuestEntry& e) { return e.resume_token == token; });
  if (it == guests.end()) return std::string("unknownToken");
  GuestEntry& entry = *it;
  std::vector<const std::string*> replay;
  // The maximum is excluded because adding 1 would wrap to 0.
  bool nothing_missing = last_seq != UINT64_MAX && last_seq + 1 == entry.next_seq;
  if (!nothing_missing) {
    bool can_replay = last_seq < entry.next_seq && !entry.replay.frames.empty() &&
                      entry.replay.frames.front().first <= last_seq + 1;
    if (!can_replay) {
      // Moved out before the erase, which invalidates the reference; the id and sink are still
      // needed below.
      GuestEntry gone = std::move(entry);
      guests.erase(it);
      if (gone.sink) gone.sink->close();
      // broadcast_presence locks this mutex again and would deadlock otherwise.
      lock.unlock();
      session.emit("collab-guest-left", guest_id_payload(gone.id));
      broadcast_presence(session);
      return std::string("gap");
    }
    // The pointers refer to strings inside the entry's buffer; they stay valid because the lock
    // keeps other pushes out until the frames are queued.
    for (const auto& [seq, frame] : entry.replay.frames)
      if (seq > last_seq) replay.push_back(&frame);
  }
  // From here on, calls with the previous generation no longer find the entry, so the old
  // connection's cleanup cannot touch the resumed guest.
  entry.generation += 1;
  std::shared_ptr<GuestSink> old_sink = std::exchange(entry.sink, std::move(sink));
  entry.disconnected_since.reset();
  // Goes first, so the guest learns how many replayed frames follow.
  send_unsequenced(*entry.sink,
                   resume_ok_body(entry.id, session.host_name(), session.book_title(), replay.size()));
  for (const std::string* frame : replay) send_guest_text(*entry.sink, *frame);
  if (old_sink) old_sink->close();
  return ResumedGuest{entry.id, entry.generation};
}

// The entry stays in the table, so broadcasts go on numbering and buffering for a later resume.
// The returned time is what expire_guest must be given.
std::optional<SteadyTime> mark_guest_disconnected(HostHub& session, const std::string& id,
                                                  std::uint64_t generation) {
  std::lock_guard lock(session.guests_mutex());
  auto& guests = session.guests_locked();
  auto it = find_entry(guests, [&](const GuestEntry& e) { return e.id == id && e.generation == generation; });
  if (it == guests.end()) return std::nullopt;
  it->disconnected_since = session.now();
  return it->disconnected_since;
}

// Removes the guest only if it is still in the very disconnection that began at since. A resume
// clears the time, so a late call then does nothing.
void expire_guest(HostHub& session, const std::string& id, SteadyTime since) {
  {
    std::lock_guard lock(session.guests_mutex());
    auto& guests = session.guests_locked();
    auto it = find_entry(guests, [&](const GuestEntry& e) {
      return e.id == id && e.disconnected_since && *e.disconnected_since == since;
    });
    if (it == guests.end()) return;
    guests.erase(it);
  }
  session.emit("collab-guest-left", guest_id_payload(id));
  broadcast_presence(session);
}

// Hands the entry to the caller without any event or presence broadcast. An outdated generation
// gives nullopt and leaves the table alone.
std::optional<GuestEntry> remove_guest_connection(HostHub& session, const std::string& id,
                                                  std::uint64_t generation) {
  std::lock_guard lock(session.guests_mutex());
  auto& guests = session.guests_locked();
  auto it = find_entry(guests, [&](const GuestEntry& e) { return e.id == id && e.generation == generation; });
  if (it == guests.end()) return std::nullopt;
  GuestEntry entry = std::move(*it);
  guests.erase(it);
  return entry;
}

bool is_current_connection(HostHub& session, const std::string& id, std::uint64_t generation) {
  std::lock_guard lock(session.guests_mutex());
  auto& guests = session.guests_locked();
  return find_entry(guests, [&](const GuestEntry& e) { return e.id == id && e.generation == generation; }) !=
         guests.end();
}

bool stop_host_session(HostHub& session) {
  {
    std::lock_guard lock(session.guests_mutex());
    // Checked under the table lock, so of two concurrent calls only one goes on and emits the
    // event.
    if (session.ended()) return false;
    auto guests = std::move(session.guests_locked());
    session.guests_locked().clear();
    for (auto& entry : guests) {
      (void)send_sequenced(entry, ended_body());
      if (entry.sink) entry.sink->close();
    }
    // Set before the table lock is released, so a resume sees either the untouched table or an
    // ended session.
    session.set_ended_locked();
  }
  session.emit("collab-host-stopped", json::Value());
  return true;
}

void end_host_hub_by_itself(HostHub& session) { (void)stop_host_session(session); }

// Changes only a to z, whatever the locale; " ab-c1 " becomes "AB-C1".
std::string normalise_invite_code(std::string_view code) {
  std::string out = persistence::trim_unicode_space(std::string(code));
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

}  // namespace sorvel::collab
