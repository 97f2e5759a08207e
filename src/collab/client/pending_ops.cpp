/*
 * Sends a guest's operations and keeps the numbered ones until the host acknowledges them. Sending
 * adds to the back of the queue, acknowledgement removes from the front, and resending walks it in
 * order, so entries stay sorted by op_seq. The total size moves with each entry, and the queue's
 * mutex guards all of it.
 */
#include "src/collab/client/pending_ops.hpp"

#include "src/collab/client/frame_codec.hpp"

namespace sorvel::collab {

CollabResult<std::monostate> send_guest_op(GuestOperations& session, const json::Value& payload) {
  WireMsg msg;
  msg.body = op_body(payload);
  // A host without acknowledgements gets the operation unnumbered, and no copy is kept.
  if (!session.op_ack()) {
    auto frame = encode_wire_frame(msg, session.gz());
    if (auto* error = std::get_if<CollabError>(&frame)) return *error;
    if (!session.push_frame(std::move(std::get<std::string>(frame))))
      return CollabError::of(CollabErrorKind::NotInSession);
    return std::monostate{};
  }
  PendingOpQueue& q = session.pending();
  // Held until the push is done, so frames enter the channel in the order of their numbers.
  // push_frame must therefore not take this mutex itself.
  std::lock_guard lock(q.mutex);
  if (q.closed) return CollabError::of(CollabErrorKind::NotInSession);
  msg.op_seq = q.next_op_seq;
  // Encoded plain first even when the host accepts gzip, because the bound counts uncompressed
  // length.
  auto plain = encode_wire_frame(msg, false);
  if (auto* error = std::get_if<CollabError>(&plain)) return *error;
  std::uint64_t size = std::get<std::string>(plain).size() + kPendingEntryOverhead;
  // A sum that would wrap becomes the maximum, which the bound then refuses.
  std::uint64_t after = q.total_size + size < q.total_size ? UINT64_MAX : q.total_size + size;
  if (after > kPendingBound) return CollabError::of(CollabErrorKind::EditsPending);
  std::string frame = std::move(std::get<std::string>(plain));
  if (session.gz()) {
    auto packed = encode_wire_frame(msg, true);
    if (auto* error = std::get_if<CollabError>(&packed)) return *error;
    frame = std::move(std::get<std::string>(packed));
  }
  q.entries.push_back({frame, q.next_op_seq, size});
  q.next_op_seq += 1;
  q.total_size += size;
  // The operation was never sent, so the entry, its number and its size are all taken back; the
  // lock ensures the last entry is still this one.
  if (!session.push_frame(std::move(frame))) {
    q.entries.pop_back();
    q.next_op_seq -= 1;
    q.total_size -= size;
    return CollabError::of(CollabErrorKind::NotInSession);
  }
  return std::monostate{};
}

void apply_op_ack(PendingOpQueue& q, std::uint64_t ack_seq) {
  std::lock_guard lock(q.mutex);
  // An acknowledgement of a number not yet given out is ignored. With 2 and 3 pending and 4 next,
  // an ack of 2 drops the first entry and an ack of 4 drops nothing.
  if (ack_seq >= q.next_op_seq) return;
  while (!q.entries.empty() && q.entries.front().op_seq <= ack_seq) {
    q.total_size -= q.entries.front().size;
    q.entries.pop_front();
  }
}

std::vector<json::Value> pending_op_payloads(GuestOperations& session) {
  PendingOpQueue& q = session.pending();
  std::lock_guard lock(q.mutex);
  std::vector<json::Value> out;
  for (const auto& entry : q.entries) {
    // Entries are stored as sent, perhaps compressed, so each is decoded to get its payload back.
    auto decoded = decode_wire_frame(entry.frame);
    auto* msg = std::get_if<WireMsg>(&decoded);
    if (msg && is_queued_operation(*msg)) out.push_back(std::move(msg->body.payload));
  }
  return out;
}

void resend_pending_ops(const PendingOpQueue& q, const FramePush& push) {
  for (const auto& entry : q.entries) push(entry.frame);
}

}  // namespace sorvel::collab
