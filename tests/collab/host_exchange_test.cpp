// A host and its guests exchanging operations through the session record, as the connection
// tasks drive it: every operation of each guest reaches the host's front end once, and every
// broadcast reaches every guest once, numbered, in the one order the host sent them.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

#include "json/text.hpp"
#include "src/collab/server/guest_frames.hpp"
#include "tests/collab/collab_fixture.hpp"

namespace sorvel::collab {
namespace {

using testing::HostFixture;
using testing::RecordingSink;

// A connection that can be cut: after the cut what is sent to it is lost.
class CuttableSink : public RecordingSink {
 public:
  void send(std::string frame) override {
    if (!cut) RecordingSink::send(std::move(frame));
  }
  std::atomic<bool> cut{false};
};

std::vector<json::Value> broadcasts(const std::vector<WireMsg>& msgs) {
  std::vector<json::Value> out;
  for (const auto& m : msgs)
    if (m.body.kind == WireKind::Broadcast) out.push_back(m.body.payload);
  return out;
}

TEST(HostExchange, EightGuestsAndTheHostEachSendAThousandOperationsAndAllSeeOneOrder) {
  constexpr int kOps = 1000;
  constexpr int kGuests = 8;
  HostFixture f;
  // The host's front end passes every guest operation on to everybody.
  testing::FrontEnd front;
  f.on_event = [&](std::string_view name, const json::Value& payload) {
    if (name == "collab-guest-op")
      front.post([&f, op = payload["op"]] { (void)host_send_payload(*f.session, op, std::nullopt); });
  };
  std::vector<std::shared_ptr<RecordingSink>> sinks;
  std::vector<HandshakeOutcome> joined;
  for (int g = 0; g < kGuests; ++g) {
    sinks.push_back(std::make_shared<RecordingSink>());
    joined.push_back(f.hello(sinks.back()));
    ASSERT_EQ(joined.back().result, HandshakeResult::Joined);
  }
  std::vector<std::thread> threads;
  for (int g = 0; g < kGuests; ++g)
    threads.emplace_back([&, g] {
      for (int i = 1; i <= kOps; ++i) {
        json::Value op(json::Object{{"from", json::Value(g)}, {"n", json::Value(i)}});
        std::string frame = HostFixture::frame(op_body(op), static_cast<std::uint64_t>(i));
        host_handle_guest_frame(*f.session, joined[g].guest_id, 0, frame);
        if (i % 100 == 0) host_handle_guest_frame(*f.session, joined[g].guest_id, 0, frame);  // a resend
      }
    });
  threads.emplace_back([&] {
    for (int i = 1; i <= kOps; ++i)
      (void)host_send_payload(*f.session,
                              json::Value(json::Object{{"from", json::Value("host")}, {"n", json::Value(i)}}),
                              std::nullopt);
  });
  for (auto& t : threads) t.join();
  front.drain();

  EXPECT_EQ(f.count("collab-guest-op"), std::size_t{kOps * kGuests});
  std::vector<json::Value> order = broadcasts(sinks[0]->messages());
  ASSERT_EQ(order.size(), std::size_t{kOps * (kGuests + 1)});
  std::set<std::string> distinct;
  for (const auto& v : order) distinct.insert(json::write_compact(v));
  EXPECT_EQ(distinct.size(), order.size());
  for (int g = 0; g < kGuests; ++g) {
    auto msgs = sinks[g]->messages();
    EXPECT_EQ(broadcasts(msgs), order) << "guest " << g;
    std::uint64_t expect_seq = 1, acks = 0, last_ack = 0;
    for (const auto& m : msgs) {
      if (m.seq) {
        EXPECT_EQ(*m.seq, expect_seq++);
      }
      if (m.body.kind == WireKind::OpAck) {
        ++acks;
        last_ack = m.body.ack_seq;
      }
    }
    EXPECT_EQ(acks, std::size_t{kOps + kOps / 100});
    EXPECT_EQ(last_ack, std::uint64_t{kOps});
  }
}

TEST(HostExchange, OperationNumbersOutOfTurnAreDroppedOrAcknowledgedAgain) {
  HostFixture f;
  auto sink = std::make_shared<RecordingSink>();
  auto g = f.hello(sink);
  auto send = [&](std::optional<std::uint64_t> n) {
    host_handle_guest_frame(*f.session, g.guest_id, 0, HostFixture::frame(op_body(json::Value(1)), n));
  };
  auto last_ack = [&]() -> std::optional<std::uint64_t> {
    auto msgs = sink->messages();
    if (msgs.back().body.kind != WireKind::OpAck) return std::nullopt;
    return msgs.back().body.ack_seq;
  };
  send(0);
  EXPECT_FALSE(last_ack());
  send(2);
  EXPECT_FALSE(last_ack());
  // The front end has the operation before its acknowledgement goes out to the guest.
  std::optional<std::size_t> acks_when_passed_on;
  f.on_event = [&](std::string_view name, const json::Value&) {
    if (name != "collab-guest-op") return;
    std::size_t acks = 0;
    for (const auto& m : sink->messages()) acks += m.body.kind == WireKind::OpAck;
    acks_when_passed_on = acks;
  };
  send(1);
  EXPECT_EQ(last_ack(), 1u);
  EXPECT_EQ(acks_when_passed_on, 0u);
  f.on_event = nullptr;
  send(1);
  EXPECT_EQ(last_ack(), 1u);
  send(std::nullopt);  // unnumbered: passed on, not acknowledged
  EXPECT_EQ(f.count("collab-guest-op"), 2u);
  EXPECT_EQ(host_handle_guest_frame(*f.session, g.guest_id, 0, HostFixture::frame(bye_body())),
            GuestFrameResult::Bye);
  EXPECT_FALSE(host_connection_ended(*f.session, g.guest_id, 0, true));
  EXPECT_EQ(f.count("collab-guest-left"), 1u);
}

TEST(HostExchange, AGuestWhoseConnectionIsCutResumesWithoutLosingAnything) {
  HostFixture f;
  auto first = std::make_shared<CuttableSink>();
  auto g = f.hello(first, "ABCD2345", {});  // no compression, so frames are plain to compare
  std::string token = testing::token_of(*first);
  auto payload = [](int i) { return json::Value(json::Object{{"n", json::Value(i)}}); };
  for (int i = 0; i < 300; ++i) (void)host_send_payload(*f.session, payload(i), std::nullopt);
  first->cut = true;
  for (int i = 300; i < 600; ++i) (void)host_send_payload(*f.session, payload(i), std::nullopt);
  auto since = host_connection_ended(*f.session, g.guest_id, 0, false);
  ASSERT_TRUE(since);
  for (int i = 600; i < 650; ++i) (void)host_send_payload(*f.session, payload(i), std::nullopt);

  auto before = first->messages();
  std::uint64_t last_seq = *before.back().seq;
  auto second = std::make_shared<RecordingSink>();
  auto resumed =
      host_connection_handshake(*f.session, f.attempts, "10.0.0.9",
                                HostFixture::frame(resume_body("abcd2345", token, last_seq)), second);
  ASSERT_EQ(resumed.result, HandshakeResult::Resumed);
  EXPECT_EQ(f.count("collab-guest-resumed"), 1u);
  for (int i = 650; i < 700; ++i) (void)host_send_payload(*f.session, payload(i), std::nullopt);

  auto after = second->messages();
  EXPECT_EQ(after.front().body.kind, WireKind::ResumeOk);
  EXPECT_EQ(after.front().body.replaying, 350u);
  std::vector<json::Value> all = broadcasts(before), rest = broadcasts(after);
  all.insert(all.end(), rest.begin(), rest.end());
  ASSERT_EQ(all.size(), 700u);
  for (int i = 0; i < 700; ++i) EXPECT_EQ(all[i], payload(i));
  expire_guest(*f.session, g.guest_id, *since);  // resumed meanwhile: stays
  EXPECT_EQ(host_participants(*f.session).size(), 2u);
}

TEST(HostExchange, ANinthGuestIsRefusedAsFull) {
  HostFixture f;
  for (int i = 0; i < 8; ++i)
    ASSERT_EQ(f.hello(std::make_shared<RecordingSink>()).result, HandshakeResult::Joined);
  auto ninth = std::make_shared<RecordingSink>();
  EXPECT_EQ(f.hello(ninth).result, HandshakeResult::Close);
  EXPECT_EQ(ninth->messages().back().body.reason, "full");
  EXPECT_TRUE(ninth->closed);
  EXPECT_EQ(host_participants(*f.session).size(), 9u);
}

// Wrong codes from one peer are answered at once three times, then each further check waits
// twice as long as the one before, up to a minute; the right code is answered late, never refused.
TEST(HostExchange, WrongCodesFromOnePeerAreSlowedButTheRightCodeStillJoins) {
  HostFixture f;
  auto reason = [&](std::string code, std::string peer = "10.0.0.66") {
    auto sink = std::make_shared<RecordingSink>();
    auto out = f.hello(sink, code, own_capabilities(), peer);
    return out.result == HandshakeResult::Joined ? std::string("joined")
                                                 : sink->messages().back().body.reason;
  };
  auto held = [&] { return std::chrono::duration_cast<std::chrono::milliseconds>(f.held).count(); };
  EXPECT_EQ(reason("WRONG111"), "wrongCode");
  EXPECT_EQ(reason("WRONG222"), "wrongCode");
  EXPECT_EQ(held(), 0);
  EXPECT_EQ(reason("WRONG333"), "wrongCode");
  EXPECT_EQ(reason("WRONG444"), "wrongCode");  // waited 1 s
  EXPECT_EQ(held(), 1000);
  EXPECT_EQ(reason("ABCD2345"), "joined");  // waited 2 s, then let in
  EXPECT_EQ(held(), 3000);
  // Another peer is not held up; a peer's waits stop growing at a minute.
  EXPECT_EQ(reason("ABCD2345", "10.0.0.77"), "joined");
  EXPECT_EQ(held(), 3000);
  for (int i = 0; i < 12; ++i) reason("NOPE" + std::to_string(1000 + i), "10.0.0.88");
  const auto before = held();
  EXPECT_EQ(reason("ABCD2345", "10.0.0.88"), "joined");
  EXPECT_GE(held() - before, 60'000);
  // A resume with a wrong code counts the same way and is answered as an unknown token.
  auto sink = std::make_shared<RecordingSink>();
  auto out = host_connection_handshake(*f.session, f.attempts, "10.0.0.88",
                                       HostFixture::frame(resume_body("WRONG999", "t", 0)), sink);
  EXPECT_EQ(out.result, HandshakeResult::AwaitFirst);
  EXPECT_EQ(sink->messages().back().body.reason, "unknownToken");
}

// Many addresses with a few wrong codes each: past the session's free failures every check
// waits its turn, a second apart, and the right code is then held but still let in.
TEST(HostExchange, WrongCodesFromManyAddressesAreSlowedAcrossTheSession) {
  HostFixture f;
  int refused = 0;
  for (int peer = 0; peer < 40; ++peer)
    for (int i = 0; i < 3; ++i) {
      auto sink = std::make_shared<RecordingSink>();
      auto out = f.hello(sink, "WRONG" + std::to_string(100 + i), own_capabilities(),
                         "127.0.0." + std::to_string(peer + 2));
      refused += out.result != HandshakeResult::Joined;
    }
  EXPECT_EQ(refused, 120);
  EXPECT_GE(f.held, std::chrono::seconds(110 - 1));
  auto before = f.held;
  auto sink = std::make_shared<RecordingSink>();
  EXPECT_EQ(f.hello(sink, "abcd2345", own_capabilities(), "127.0.0.200").result, HandshakeResult::Joined);
  EXPECT_GT(f.held, before);
}

}  // namespace
}  // namespace sorvel::collab
