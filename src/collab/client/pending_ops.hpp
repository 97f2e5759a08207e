// The guest's operations that the host has not yet acknowledged: kept as the frames that were
// sent, bounded to 33 MiB, forgotten on acknowledgement and sent again after a resumption.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

#include "src/collab/client/collab_error.hpp"
#include "src/collab/client/wire_msg.hpp"

namespace sorvel::collab {

inline constexpr std::uint64_t kPendingBound = 34'603'008;
inline constexpr std::uint64_t kPendingEntryOverhead = 256;

struct PendingOp {
  std::string frame;
  std::uint64_t op_seq = 0;
  std::uint64_t size = 0;  // the uncompressed frame's length + 256
};

struct PendingOpQueue {
  std::mutex mutex;  // "pending operations"
  std::deque<PendingOp> entries;
  std::uint64_t next_op_seq = 1;
  std::uint64_t total_size = 0;
  bool closed = false;
};

// Queues one frame on the client's outbound queue; false when that queue is closed.
using FramePush = std::function<bool(std::string frame)>;

struct GuestOpSender {
  bool gz = false;
  bool op_ack = false;
  PendingOpQueue* pending = nullptr;
  FramePush push;
};

CollabResult<std::monostate> send_guest_op(GuestOpSender& sender, const json::Value& payload);
// Forgets the front entries numbered at most ack_seq, when ack_seq is below next_op_seq.
void apply_op_ack(PendingOpQueue& queue, std::uint64_t ack_seq);
// The payloads of the pending queued operations (suggestionOp, commentOp, action), oldest first.
std::vector<json::Value> pending_op_payloads(PendingOpQueue& queue);
// The caller holds the queue's lock; every entry's frame again, oldest first; the entries stay.
void resend_pending_ops(const PendingOpQueue& queue, const FramePush& push);

}  // namespace sorvel::collab
