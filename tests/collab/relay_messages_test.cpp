/*
 * Checks the JSON text form of the messages exchanged with a relay. A filled RelayMsg must survive
 * write_relay_msg followed by parse_relay_msg, malformed text must give no message, and
 * relay_room_error must turn a refused room request into an error kind. The tests share no state
 * and work on literal texts.
 */
#include "src/collab/relay/relay_messages.hpp"

#include <gtest/gtest.h>

namespace sorvel::collab {
namespace {

TEST(RelayMessages, WriteInKeyOrderAndReadBack) {
  RelayMsg open;
  open.kind = RelayKind::OpenRoom;
  open.token = "tok";
  open.name = "Hana";
  open.book_title = "The \"Book\"";
  EXPECT_EQ(write_relay_msg(open),
            R"({"v":1,"t":"openRoom","token":"tok","name":"Hana","bookTitle":"The \"Book\""})");
  RelayMsg to;
  to.kind = RelayKind::ToGuest;
  to.guest_id = "g1";
  // The frame is JSON carried inside a JSON string, so its quotes must be escaped on writing and
  // restored on reading.
  to.frame = R"({"v":1,"seq":1,"t":"ended"})";
  for (const RelayMsg& m : {open, to}) EXPECT_EQ(parse_relay_msg(write_relay_msg(m)), m);
}

TEST(RelayMessages, OnlyWellFormedVersionOneMessagesAreRelayMessages) {
  EXPECT_TRUE(parse_relay_msg(R"( {"t":"guestGone","guestId":"g","x":1,"v":1} )"));
  for (const char* bad : {R"({"t":"guestGone","guestId":"g"})", R"({"v":2,"t":"guestGone","guestId":"g"})",
                          R"({"v":1,"t":"guestGone"})", R"({"v":1,"t":"guestGone","guestId":3})",
                          R"({"v":1,"v":1,"t":"guestGone","guestId":"g"})", R"({"v":1,"t":"wave"})",
                          R"({"v":1,"t":"roomOpen","code":"C"} [])", "[]", "{"})
    EXPECT_FALSE(parse_relay_msg(bad)) << bad;
}

TEST(RelayMessages, TheKindIsANameOrANumberUpToNineAndOnlyTheKeysTheKindReadsMustBeSingle) {
  // Number 0 reads as openRoom, and the doubled "x" does no harm because this kind does not read
  // it.
  const auto open = parse_relay_msg(R"({"v":1,"t":0,"token":"a","name":"b","bookTitle":"c","x":1,"x":2})");
  ASSERT_TRUE(open);
  EXPECT_EQ(open->kind, RelayKind::OpenRoom);
  EXPECT_EQ(open->book_title, "c");
  const auto gone = parse_relay_msg(R"({"v":1,"t":9,"guestId":"g"})");
  ASSERT_TRUE(gone);
  EXPECT_EQ(gone->kind, RelayKind::GuestGone);
  // Keys match by exact spelling, so "Token" and "book_title" leave a required key missing, while
  // a doubled "name" is refused even with equal values.
  for (const char* bad : {R"({"v":1,"t":10,"guestId":"g"})", R"({"v":1,"t":-1,"guestId":"g"})",
                          R"({"v":1,"t":null,"guestId":"g"})", R"({"v":1,"t":8.5,"guestId":"g"})",
                          R"({"v":1,"t":true,"guestId":"g"})", R"({"v":1,"t":"guestGone","t":9,"guestId":"g"})",
                          R"({"v":1,"t":0,"token":"a","name":"b","name":"b","bookTitle":"c"})",
                          R"({"v":1,"t":0,"Token":"a","name":"b","bookTitle":"c"})",
                          R"({"v":1,"t":0,"token":"a","name":"b","book_title":"c"})",
                          R"({"v":1,"t":0,"token":1,"name":"b","bookTitle":"c"})"})
    EXPECT_FALSE(parse_relay_msg(bad)) << bad;
}

TEST(RelayMessages, RefusalsMapToTheirErrors) {
  // Reasons are case-sensitive: "full" gives SessionFull, but "Full" is unknown and falls back to
  // Unreachable.
  const std::pair<const char*, CollabErrorKind> cases[] = {
      {"notFound", CollabErrorKind::InviteMismatch}, {"full", CollabErrorKind::SessionFull},
      {"auth", CollabErrorKind::AccountUnconfirmed}, {"busy", CollabErrorKind::RelayBusy},
      {"limit", CollabErrorKind::SessionLimit},      {"Full", CollabErrorKind::Unreachable},
  };
  for (const auto& [reason, kind] : cases)
    EXPECT_EQ(relay_room_error(std::string(R"({"v":1,"t":"roomErr","reason":")") + reason + "\"}"), kind)
        << reason;
  EXPECT_FALSE(relay_room_error(R"({"v":1,"t":"roomOpen","code":"C"})"));
  // A known reason is not enough; the message must also be a roomErr.
  EXPECT_FALSE(relay_room_error(R"({"v":1,"t":"helloErr","reason":"full"})"));
}

}  // namespace
}  // namespace sorvel::collab
