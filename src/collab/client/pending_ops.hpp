// The guest's operations that the host has not yet acknowledged: kept as the frames that were
// sent, bounded to 33 MiB, forgotten on acknowledgement and sent again after a resumption.
#pragma once

#include <atomic>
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

// Queues one frame on a connection's outgoing queue; false when that queue has ended.
using FramePush = std::function<bool(std::string frame)>;

// What a joined session's operations go through: the capabilities of the host's welcome, the
// operations the host has not yet acknowledged, and the session's outgoing channel.
class GuestOperations {
 public:
  virtual ~GuestOperations() = default;
  bool gz() const { return gz_; }
  bool op_ack() const { return op_ack_; }
  PendingOpQueue& pending() { return pending_; }
  // Puts one frame on the session's outgoing channel; false when the channel has ended.
  virtual bool push_frame(std::string frame) = 0;

 protected:
  std::atomic<bool> gz_{false}, op_ack_{false};  // from the host's welcome (the join's, or a fresh one's)
  PendingOpQueue pending_;
};

CollabResult<std::monostate> send_guest_op(GuestOperations& session, const json::Value& payload);
// Forgets the front entries numbered at most ack_seq, when ack_seq is below next_op_seq.
void apply_op_ack(PendingOpQueue& queue, std::uint64_t ack_seq);
// The payloads of the pending queued operations (suggestionOp, commentOp, action), oldest first.
std::vector<json::Value> pending_op_payloads(GuestOperations& session);
// The caller holds the queue's lock; every entry's frame again, oldest first; the entries stay.
void resend_pending_ops(const PendingOpQueue& queue, const FramePush& push);

}  // namespace sorvel::collab
