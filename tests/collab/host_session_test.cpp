/*
 * Exercises the host's side of a session through guests whose sinks record the frames sent to
 * them. A hello admits a guest and gives it a token; the host numbers that guest's frames from 1
 * and keeps recent ones in a replay buffer limited by bytes. A returning guest shows its token and
 * the last number it saw, and gets either the frames after it or a one-word refusal. A resume
 * raises the connection's generation, so calls made for an older connection can be told apart.
 * Tests that read guest entries directly hold the guests mutex while they do.
 */
#include "src/collab/server/host_session.hpp"

#include <gtest/gtest.h>

#include "src/collab/server/guest_frames.hpp"
#include "tests/collab/collab_fixture.hpp"

namespace sorvel::collab {
namespace {

using testing::HostFixture;
using testing::RecordingSink;

// White space around the number is trimmed, Unicode spaces included, and one leading plus is
// allowed. The upper edge is exact: 2^64 - 1 is read as it stands, while 2^64 does not fit 64 bits
// and falls back instead of wrapping to 0.
TEST(ReplayBudget, ReadsAPositiveDecimalOrFallsBackToFourMebibytes) {
  const std::pair<std::optional<std::string_view>, std::uint64_t> cases[] = {
      {" 1024\t", 1024},
      {"\u00a0512\u3000", 512},
      {"+2048", 2048},
      {"0", 4194304},
      {"", 4194304},
      {"+", 4194304},
      {"-5", 4194304},
      {"4k", 4194304},
      {"18446744073709551616", 4194304},
      {"18446744073709551615", UINT64_MAX},
      {std::nullopt, 4194304},
      {"++1", 4194304},
  };
  for (const auto& [text, want] : cases)
    EXPECT_EQ(parse_replay_budget(text), want) << text.value_or("(unset)");
}

TEST(ReplayBudget, EvictsOldestFirstAndStopsAtEquality) {
  ReplayBuffer b;
  b.budget_bytes = 100;
  replay_push(b, 1, std::string(60, 'a'));
  // 60 + 50 = 110 passes the budget, so frame 1 goes and 50 bytes remain.
  replay_push(b, 2, std::string(50, 'b'));
  ASSERT_EQ(b.frames.size(), 1u);
  EXPECT_EQ(b.frames.front().first, 2u);
  EXPECT_EQ(b.total_bytes, 50u);
  replay_push(b, 3, std::string(50, 'c'));
  EXPECT_EQ(b.frames.size(), 2u);  // exactly 100 is kept
  // A frame larger than the whole budget is not kept either: 100 + 150 = 250 falls to 200, then to
  // 150, and the new frame itself has to go too.
  replay_push(b, 4, std::string(150, 'd'));
  EXPECT_TRUE(b.frames.empty());
  EXPECT_EQ(b.total_bytes, 0u);
}

TEST(HostHub, TheDefaultBudgetKeepsFourMebibytesPerGuestAndResumesWithinIt) {
  HostFixture f;
  auto sink = std::make_shared<RecordingSink>();
  // The empty capability list keeps compression out: a run of one letter would shrink to almost
  // nothing and the budget would not be reached.
  auto joined = f.hello(sink, "ABCD2345", {});
  ASSERT_EQ(joined.result, HandshakeResult::Joined);
  std::string token = testing::token_of(*sink);
  // 6 MiB of broadcasts in 64 KiB payloads: the buffer holds at most 4 MiB, oldest gone.
  std::string chunk(65536, 'x');
  for (int i = 0; i < 96; ++i)
    ASSERT_TRUE(std::holds_alternative<std::monostate>(
        host_send_payload(*f.session, json::Value(chunk), std::nullopt)));
  std::uint64_t first_kept = 0, next_seq = 0;
  {
    std::lock_guard lock(f.session->guests_mutex());
    const auto& entry = f.session->guests_locked().front();
    EXPECT_LE(entry.replay.total_bytes, 4'194'304u);
    EXPECT_GT(entry.replay.total_bytes, 4'194'304u - 70'000);
    first_kept = entry.replay.frames.front().first;
    next_seq = entry.next_seq;
  }
  EXPECT_GT(first_kept, 2u);
  // Resuming from just before the oldest kept frame replays everything after it; earlier is a gap.
  auto again = std::make_shared<RecordingSink>();
  // If first_kept were 35 and next_seq 98, a guest that saw 34 would get the 63 frames 35 to 97.
  auto resumed = resume_guest(*f.session, token, first_kept - 1, again);
  ASSERT_TRUE(std::holds_alternative<ResumedGuest>(resumed));
  auto msgs = again->messages();
  ASSERT_EQ(msgs.front().body.kind, WireKind::ResumeOk);
  EXPECT_EQ(msgs.front().body.replaying, next_seq - first_kept);
  EXPECT_EQ(*msgs.back().seq, next_seq - 1);
  EXPECT_TRUE(sink->closed);
  // One number earlier the guest also needs frame first_kept - 1, which was evicted. The refusal
  // removes the guest, so its token is unknown in the last call.
  auto gap = resume_guest(*f.session, token, first_kept - 2, std::make_shared<RecordingSink>());
  EXPECT_EQ(std::get<std::string>(gap), "gap");
  EXPECT_EQ(f.count("collab-guest-left"), 1u);
  EXPECT_EQ(std::get<std::string>(resume_guest(*f.session, token, 0, std::make_shared<RecordingSink>())),
            "unknownToken");
}

TEST(HostHub, ResumeDecidesWhatTheGuestMissed) {
  HostFixture f;
  auto sink = std::make_shared<RecordingSink>();
  ASSERT_EQ(f.hello(sink).result, HandshakeResult::Joined);
  std::string token = testing::token_of(*sink);
  // The join's own presence broadcast is frame 1.
  auto resumed = resume_guest(*f.session, token, 1, std::make_shared<RecordingSink>());
  // Frame 1 is the last one sent, so nothing was missed and the resume still succeeds. The join
  // itself was generation 0.
  ASSERT_TRUE(std::holds_alternative<ResumedGuest>(resumed));
  EXPECT_EQ(std::get<ResumedGuest>(resumed).generation, 1u);
  auto from_zero = std::make_shared<RecordingSink>();
  ASSERT_TRUE(std::holds_alternative<ResumedGuest>(resume_guest(*f.session, token, 0, from_zero)));
  auto msgs = from_zero->messages();
  ASSERT_EQ(msgs.size(), 2u);
  EXPECT_EQ(msgs[0].body.replaying, 1u);
  EXPECT_EQ(*msgs[1].seq, 1u);
  // Frame 1 is the newest, so these guests claim frames that were never sent. UINT64_MAX is the
  // edge where last + 1 would wrap to 0. A gap costs the guest its place, hence a new fixture for
  // each value.
  for (std::uint64_t last : {std::uint64_t{2}, std::uint64_t{5}, UINT64_MAX}) {
    HostFixture g;
    auto s = std::make_shared<RecordingSink>();
    ASSERT_EQ(g.hello(s).result, HandshakeResult::Joined);
    EXPECT_EQ(std::get<std::string>(
                  resume_guest(*g.session, testing::token_of(*s), last, std::make_shared<RecordingSink>())),
              "gap")
        << last;
    EXPECT_EQ(g.count("collab-guest-left"), 1u);
  }
}

TEST(HostHub, AStaleGenerationCanNeitherSpeakNorRemoveTheGuest) {
  HostFixture f;
  auto sink = std::make_shared<RecordingSink>();
  auto joined = f.hello(sink);
  std::string id = joined.guest_id;
  auto now_sink = std::make_shared<RecordingSink>();
  auto resumed = std::get<ResumedGuest>(resume_guest(*f.session, testing::token_of(*sink), 1, now_sink));
  // Generation 1 is current now, and 0 stands for the old connection's handler finishing late. If
  // these calls were obeyed, they would remove a guest who is already back.
  EXPECT_FALSE(is_current_connection(*f.session, id, 0));
  EXPECT_FALSE(mark_guest_disconnected(*f.session, id, 0).has_value());
  EXPECT_FALSE(remove_guest_connection(*f.session, id, 0).has_value());
  EXPECT_EQ(host_handle_guest_frame(*f.session, id, 0, HostFixture::frame(op_body(json::Value(1)), 1)),
            GuestFrameResult::Superseded);
  // An unreadable frame is passed over before the connection is looked at.
  EXPECT_EQ(host_handle_guest_frame(*f.session, id, 0, "{"), GuestFrameResult::Continue);
  EXPECT_EQ(f.count("collab-guest-op"), 0u);
  EXPECT_EQ(host_handle_guest_frame(*f.session, id, resumed.generation,
                                    HostFixture::frame(op_body(json::Value(1)), 1)),
            GuestFrameResult::Continue);
  EXPECT_EQ(f.count("collab-guest-op"), 1u);
}

TEST(HostHub, ExpiryRemovesOnlyAGuestStillAwaySinceThatMoment) {
  HostFixture f;
  auto sink = std::make_shared<RecordingSink>();
  auto joined = f.hello(sink);
  auto since = host_connection_ended(*f.session, joined.guest_id, 0, false);
  ASSERT_TRUE(since.has_value());
  std::string token = testing::token_of(*sink);
  ASSERT_TRUE(std::holds_alternative<ResumedGuest>(
      resume_guest(*f.session, token, 1, std::make_shared<RecordingSink>())));
  // The moment of leaving identifies the absence. This one ended with the resume, so the expiry
  // does nothing and the host and the guest both remain.
  expire_guest(*f.session, joined.guest_id, *since);
  EXPECT_EQ(host_participants(*f.session).size(), 2u);
  // Without this step the second absence would begin at the same moment as the first.
  f.clock.advance(std::chrono::seconds(5));
  auto later = mark_guest_disconnected(*f.session, joined.guest_id, 1);
  expire_guest(*f.session, joined.guest_id, *later);
  EXPECT_EQ(host_participants(*f.session).size(), 1u);
  EXPECT_EQ(f.count("collab-guest-left"), 1u);
}

TEST(HostHub, KickSendsEndedThenClosesAndUnknownIdsHaveLeft) {
  HostFixture f;
  auto a = std::make_shared<RecordingSink>(), b = std::make_shared<RecordingSink>();
  auto ja = f.hello(a);
  f.hello(b);
  EXPECT_EQ(std::get<CollabError>(kick_guest(*f.session, "nobody")).kind, CollabErrorKind::AlreadyLeft);
  EXPECT_EQ(f.count("collab-guest-left"), 0u);
  ASSERT_TRUE(std::holds_alternative<std::monostate>(kick_guest(*f.session, ja.guest_id)));
  EXPECT_EQ(a->messages().back().body.kind, WireKind::Ended);
  EXPECT_TRUE(a->closed);
  EXPECT_EQ(b->messages().back().body.participants.size(), 2u);
  EXPECT_EQ(std::get<CollabError>(host_send_payload(*f.session, json::Value(1), ja.guest_id)).kind,
            CollabErrorKind::AlreadyLeft);
}

TEST(HostHub, ABroadcastTooBigForOneGuestGoesToNobody) {
  HostFixture f;
  auto plain = std::make_shared<RecordingSink>(), zipped = std::make_shared<RecordingSink>();
  f.hello(zipped);
  f.hello(plain, "ABCD2345", {});
  // The text is just over 32 MiB (33,554,432 bytes). The zipped guest could take it compressed and
  // joined first, so sending guest by guest could reach it before the plain guest's failure.
  std::string huge(33'554'500, 'a');
  auto result = host_send_payload(*f.session, json::Value(huge), std::nullopt);
  EXPECT_EQ(std::get<CollabError>(result).kind, CollabErrorKind::TooBig);
  std::lock_guard lock(f.session->guests_mutex());
  // The refused broadcast used up no number: the zipped guest had presence for both joins, so 3 is
  // next, and the plain guest had it for its own join, so 2.
  for (const auto& e : f.session->guests_locked()) EXPECT_EQ(e.next_seq, e.gz ? 3u : 2u);
}

TEST(HostHub, StopEndsEveryGuestOnceAndRefusesLaterComers) {
  HostFixture f;
  auto a = std::make_shared<RecordingSink>();
  f.hello(a);
  std::string token = testing::token_of(*a);
  stop_host_session(*f.session);
  stop_host_session(*f.session);
  EXPECT_EQ(f.count("collab-host-stopped"), 1u);
  EXPECT_EQ(a->messages().back().body.kind, WireKind::Ended);
  EXPECT_TRUE(f.session->ended());
  // The token was good until the stop, and the answer names the end of the session rather than an
  // unknown token.
  EXPECT_EQ(std::get<std::string>(resume_guest(*f.session, token, 2, std::make_shared<RecordingSink>())),
            "ended");
  auto late = std::make_shared<RecordingSink>();
  EXPECT_EQ(f.hello(late).result, HandshakeResult::Close);
  EXPECT_EQ(late->messages().back().body.reason, "ended");
  EXPECT_EQ(host_participants(*f.session).size(), 1u);
}

}  // namespace
}  // namespace sorvel::collab
