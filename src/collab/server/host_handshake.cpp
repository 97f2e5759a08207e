/*
 * Handles the first frame of a guest's connection, which either joins with an invitation code or
 * resumes an earlier place with a token. Code checks first wait their turn in CodeAttempts, then
 * their result is recorded there. A join adds an entry to the session's guest table, while a
 * resume hands the new sink to resume_guest. Other frames, and checks that get no turn, end in the
 * default outcome without a reply.
 */
#include "src/collab/server/host_handshake.hpp"

#include <openssl/rand.h>

#include "src/collab/client/frame_codec.hpp"
#include "src/persistence/projects/unicode_text.hpp"

namespace sorvel::collab {

namespace {

// A code check after the wait its peer and the session have earned; a wrong code is counted.
bool code_matches(HostHub& session, CodeAttempts& attempts, const std::string& peer,
                  std::string_view code) {
  // The wait is the caller's part: wait_turn has to come before this call. Only the guest's text
  // is normalised, so the session's code must already be in that form.
  if (normalise_invite_code(code) == session.code()) {
    attempts.record_success(peer);
    return true;
  }
  // The time is read afresh, after any held wait, so the next wait counts from this answer.
  attempts.record_failure(peer, session.now());
  return false;
}

// A guest of the list coming back: its token is a random UUID, so there is nothing to guess and
// it need not queue behind wrong codes.
bool belongs_to_guest(HostHub& session, const std::string& token) {
  // An empty token names no guest, whatever the entries hold.
  if (token.empty()) return false;
  std::lock_guard lock(session.guests_mutex());
  for (const auto& entry : session.guests_locked())
    if (entry.resume_token == token) return true;
  return false;
}

}  // namespace

std::string new_random_uuid() {
  unsigned char bytes[16];
  // Without random bytes the program ends, since ids and resume tokens must not be predictable.
  if (RAND_bytes(bytes, sizeof bytes) != 1) std::abort();
  // Sets the marks of a version 4 UUID: a byte of 0xff becomes 0x4f here and 0xbf in the variant
  // byte below.
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x40);
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  for (int i = 0; i < 16; ++i) {
    // Hyphens before these bytes give groups of 8, 4, 4, 4 and 12 digits, 36 characters in all.
    if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
    text.push_back(kHex[bytes[i] >> 4]);
    text.push_back(kHex[bytes[i] & 0xf]);
  }
  return text;
}

HandshakeOutcome host_connection_handshake(HostHub& session, CodeAttempts& attempts, const std::string& peer,
                                           std::string_view first_frame,
                                           const std::shared_ptr<GuestSink>& sink) {
  auto decoded = decode_wire_frame(first_frame);
  auto* msg = std::get_if<WireMsg>(&decoded);
  if (!msg) return {};
  if (msg->body.kind == WireKind::Hello) {
    const WireBody& hello = msg->body;
    std::string reason;
    // Waited before the guest table is locked: a held check must not hold up the session.
    if (!attempts.wait_turn(session, peer, session.now())) return {};
    // Held from the size check to the push_back, so two guests cannot both take the last place.
    std::unique_lock lock(session.guests_mutex());
    auto& guests = session.guests_locked();
    // Tested after the wait, which the end of the session can cut short. It comes before the code
    // check, so an ended session counts no failure.
    if (session.ended())
      reason = "ended";
    else if (!code_matches(session, attempts, peer, hello.code))
      reason = "wrongCode";
    else if (guests.size() >= kMaxGuests)
      reason = "full";
    if (!reason.empty()) {
      send_unsequenced(*sink, hello_err_body(reason));
      sink->close();
      return {};
    }
    GuestEntry entry;
    entry.id = new_random_uuid();
    entry.resume_token = new_random_uuid();
    entry.name = persistence::trim_unicode_space(hello.name);
    entry.replay.budget_bytes = replay_budget_bytes();
    entry.gz = lists_capability(hello.accepts, kCapabilityGzip);
    entry.op_ack = lists_capability(hello.accepts, kCapabilityOpAck);
    entry.sink = sink;
    // Sent before the entry joins the table, so the reply is queued ahead of anything sent to the
    // guests listed there.
    send_unsequenced(*sink, hello_ok_body(entry.id, session.host_name(), session.book_title(),
                                          own_capabilities(), entry.resume_token));
    HandshakeOutcome out{HandshakeResult::Joined, entry.id, 0};
    std::string name = entry.name;
    guests.push_back(std::move(entry));
    // The event and the presence broadcast run without the table's lock.
    lock.unlock();
    session.emit("collab-guest-joined", json::Value(json::Object{{"guestId", json::Value(out.guest_id)},
                                                                 {"name", json::Value(name)}}));
    broadcast_presence(session);
    return out;
  }
  if (msg->body.kind == WireKind::Resume) {
    const WireBody& resume = msg->body;
    // A guest of the list is neither queued nor counted: its address may be shared with others.
    const bool returning = belongs_to_guest(session, resume.resume_token);
    if (!returning && !attempts.wait_turn(session, peer, session.now())) return {};
    // A returning guest still needs the right code, but a wrong one is not recorded against its
    // peer.
    const bool right_code = returning ? normalise_invite_code(resume.code) == session.code()
                                      : code_matches(session, attempts, peer, resume.code);
    if (!right_code) {
      send_unsequenced(*sink, resume_err_body("unknownToken"));
      // Unlike a refused hello, the sink stays open, so the guest can send another first frame on
      // the same connection.
      return {HandshakeResult::AwaitFirst, {}, 0};
    }
    // The table was unlocked since the token was looked up, so even a returning guest can be
    // refused here.
    auto resumed = resume_guest(session, resume.resume_token, resume.last_seq, sink);
    if (auto* ok = std::get_if<ResumedGuest>(&resumed)) {
      session.emit("collab-guest-resumed", json::Value(json::Object{{"guestId", json::Value(ok->id)}}));
      return {HandshakeResult::Resumed, ok->id, ok->generation};
    }
    const std::string& reason = std::get<std::string>(resumed);
    send_unsequenced(*sink, resume_err_body(reason));
    if (reason == "ended") {
      sink->close();
      return {};
    }
    return {HandshakeResult::AwaitFirst, {}, 0};
  }
  return {};
}

}  // namespace sorvel::collab
