/*
 * Acts on one frame from a joined guest and settles what becomes of the guest when its connection
 * ends. Both functions name the connection by guest id and generation, so an older connection of a
 * guest that has resumed does not act for the newer one. Operations go to the front end through
 * session.emit, and the number of the last one passed on is kept in the guest's entry.
 */
#include "src/collab/server/guest_frames.hpp"

#include "src/collab/client/frame_codec.hpp"

namespace sorvel::collab {

GuestFrameResult host_handle_guest_frame(HostHub& session, const std::string& guest_id,
                                         std::uint64_t generation, std::string_view frame) {
  auto decoded = decode_wire_frame(frame);
  auto* msg = std::get_if<WireMsg>(&decoded);
  if (!msg) return GuestFrameResult::Continue;  // an unreadable frame is skipped
  if (!is_current_connection(session, guest_id, generation)) return GuestFrameResult::Superseded;
  if (msg->body.kind == WireKind::Bye) return GuestFrameResult::Bye;
  if (msg->body.kind != WireKind::Op) return GuestFrameResult::Continue;
  // One connection's frames are handled in turn, so its operations reach the front end in order;
  // the front end has each one before its acknowledgement is queued.
  auto pass_on = [&] {
    session.emit("collab-guest-op", json::Value(json::Object{{"guestId", json::Value(guest_id)},
                                                             {"op", std::move(msg->body.payload)}}));
  };
  {
    std::lock_guard lock(session.guests_mutex());
    auto& guests = session.guests_locked();
    GuestEntry* entry = nullptr;
    for (auto& e : guests)
      if (e.id == guest_id && e.generation == generation) entry = &e;
    // Looked up again under the lock, since the guest may have resumed or left after the check
    // above.
    if (!entry) return GuestFrameResult::Superseded;
    // Without a number, or for a guest that did not list the capability, the operation is passed
    // on with no duplicate check and no acknowledgement.
    if (!msg->op_seq || !entry->op_ack) {
      pass_on();
    } else {
      const std::uint64_t n = *msg->op_seq;
      const std::uint64_t next =
          entry->last_op_seq == UINT64_MAX ? entry->last_op_seq : entry->last_op_seq + 1;  // saturating
      // With 4 as the last number, 5 is passed on and acknowledged, 3 is a repeat that only gets
      // the acknowledgement of 4 again, and 7 leaves a gap and is skipped without an answer.
      if (n == 0 || n > next) return GuestFrameResult::Continue;
      // The second test matters at the largest number, where next equals the last one and a repeat
      // would otherwise be passed on again.
      if (n == next && n > entry->last_op_seq) {
        pass_on();
        entry->last_op_seq = n;
      }
      if (entry->sink) send_unsequenced(*entry->sink, op_ack_body(entry->last_op_seq));
    }
  }
  return GuestFrameResult::Continue;
}

std::optional<SteadyTime> host_connection_ended(HostHub& session, const std::string& guest_id,
                                                std::uint64_t generation, bool leaves) {
  if (!leaves && !session.ended()) {
    if (auto since = mark_guest_disconnected(session, guest_id, generation)) return since;
  }
  // Also reached when the guest could not be marked as disconnected. The event and the new
  // presence go out only if an entry was really removed.
  if (auto entry = remove_guest_connection(session, guest_id, generation)) {
    session.emit("collab-guest-left", json::Value(json::Object{{"guestId", json::Value(entry->id)}}));
    broadcast_presence(session);
    if (entry->sink) entry->sink->close();
  }
  return std::nullopt;
}

}  // namespace sorvel::collab
