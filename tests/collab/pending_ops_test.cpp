/*
 * Drives the guest's queue of unacknowledged operations through send_guest_op and checks what is
 * sent, kept, counted and refused. Guest collects outgoing frames in memory instead of passing
 * them to a connection, and its public reference to the queue lets a test apply acknowledgements
 * or close the queue directly. Numbering starts at 1 in a fresh Guest, which the expected numbers
 * rely on.
 */
#include "src/collab/client/pending_ops.hpp"

#include <gtest/gtest.h>

#include "src/collab/client/frame_codec.hpp"

namespace sorvel::collab {
namespace {

struct Guest : GuestOperations {
  Guest() {
    // With both capabilities on by default, a test that never calls set_capabilities gets
    // compressed and numbered operations.
    gz_ = true;
    op_ack_ = true;
  }
  void set_capabilities(bool gz, bool op_ack) {
    gz_ = gz;
    op_ack_ = op_ack;
  }
  bool push_frame(std::string f) override {
    if (open) sent.push_back(std::move(f));
    return open;
  }
  PendingOpQueue& queue = pending_;
  std::vector<std::string> sent;
  bool open = true;
};

// The repeated letter compresses very well, which the size checks need: 100,000 characters become
// a frame of under 10,000 bytes.
json::Value comment(std::size_t text_size) {
  return json::Value(
      json::Object{{"kind", json::Value("commentOp")}, {"text", json::Value(std::string(text_size, 'c'))}});
}

TEST(PendingOps, NumbersKeepsAndForgetsOnAcknowledgement) {
  Guest g;
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(std::holds_alternative<std::monostate>(send_guest_op(g, comment(10))));
  EXPECT_EQ(*std::get<WireMsg>(decode_wire_frame(g.sent[2])).op_seq, 3u);
  // Three sends leave next_op_seq at 4, so 7 names an operation that was never sent and must not
  // empty the queue.
  apply_op_ack(g.queue, 7);  // not below next_op_seq: ignored
  EXPECT_EQ(g.queue.entries.size(), 3u);
  // An acknowledgement covers every number up to its own: 2 removes operations 1 and 2 and leaves
  // operation 3 alone in the total.
  apply_op_ack(g.queue, 2);
  ASSERT_EQ(g.queue.entries.size(), 1u);
  EXPECT_EQ(g.queue.total_size, g.queue.entries.front().size);
  std::vector<std::string> again;
  resend_pending_ops(g.queue, [&](std::string f) {
    again.push_back(f);
    return true;
  });
  EXPECT_EQ(again, std::vector<std::string>{g.sent[2]});
  EXPECT_EQ(pending_op_payloads(g).size(), 1u);
}

TEST(PendingOps, TheQueueHoldsThirtyThreeMebibytesThenRefusesWithEditsPending) {
  Guest g;
  g.set_capabilities(false, true);
  // Four operations of about 8 MiB fit; a fifth would pass 34,603,008 bytes.
  for (int i = 0; i < 4; ++i)
    ASSERT_TRUE(std::holds_alternative<std::monostate>(send_guest_op(g, comment(8'000'000))));
  std::uint64_t total = g.queue.total_size;
  EXPECT_LE(total, kPendingBound);
  auto refused = send_guest_op(g, comment(8'000'000));
  EXPECT_EQ(std::get<CollabError>(refused).kind, CollabErrorKind::EditsPending);
  EXPECT_EQ(g.queue.total_size, total);
  // The refused operation used up no number: four sends took 1 to 4, and 5 is still free.
  EXPECT_EQ(g.queue.next_op_seq, 5u);
  // A compressed frame still counts at its uncompressed size.
  Guest z;
  ASSERT_TRUE(std::holds_alternative<std::monostate>(send_guest_op(z, comment(100'000))));
  EXPECT_LT(z.queue.entries.front().frame.size(), 10'000u);
  EXPECT_GT(z.queue.entries.front().size, 100'000u);
  // This releases about 32,000,000 bytes, so the operation refused above now fits.
  apply_op_ack(g.queue, 4);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(send_guest_op(g, comment(8'000'000))));
}

// A host that numbers nothing gets each operation once, unnumbered and not kept; compressed only
// when that host reads compressed payloads.
TEST(PendingOps, WithoutAcknowledgementAnOperationIsSentOnceAndNotKept) {
  for (bool gz : {true, false}) {
    SCOPED_TRACE(gz ? "host reads gz" : "host reads plain frames only");
    Guest g;
    g.set_capabilities(gz, false);
    ASSERT_TRUE(std::holds_alternative<std::monostate>(send_guest_op(g, comment(100'000))));
    ASSERT_EQ(g.sent.size(), 1u);
    if (gz)
      EXPECT_LT(g.sent[0].size(), 10'000u);
    else
      EXPECT_GT(g.sent[0].size(), 100'000u);
    auto msg = std::get<WireMsg>(decode_wire_frame(g.sent[0]));
    EXPECT_FALSE(msg.op_seq);
    EXPECT_EQ(msg.body.payload, comment(100'000));
    EXPECT_TRUE(g.queue.entries.empty());
    EXPECT_EQ(g.queue.next_op_seq, 1u);
  }
}

TEST(PendingOps, AClosedQueueOrConnectionLeavesNothingBehind) {
  Guest g;
  // A frame the connection does not take must be undone in full: no entry, no number used, no
  // bytes counted.
  g.open = false;
  EXPECT_EQ(std::get<CollabError>(send_guest_op(g, comment(1))).kind, CollabErrorKind::NotInSession);
  EXPECT_TRUE(g.queue.entries.empty());
  EXPECT_EQ(g.queue.next_op_seq, 1u);
  EXPECT_EQ(g.queue.total_size, 0u);
  g.open = true;
  g.queue.closed = true;
  EXPECT_EQ(std::get<CollabError>(send_guest_op(g, comment(1))).kind, CollabErrorKind::NotInSession);
  g.queue.closed = false;
  EXPECT_TRUE(std::holds_alternative<std::monostate>(send_guest_op(g, json::Value("typing"))));
  EXPECT_TRUE(pending_op_payloads(g).empty());  // not a queued kind
}

}  // namespace
}  // namespace sorvel::collab
